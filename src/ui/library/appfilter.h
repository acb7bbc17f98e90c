#pragma once
// The apps the list shows and their order: the list's own, or while a search
// is typed those, wherever filed, whose title, file name or maker hold it
// (letter case, width and kana script aside); as found or sorted. Filters and
// sorts the view, never the library.
#include "library/applistmodel.h"

#include <QSortFilterProxyModel>

class AppFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void setSearch(const QString& text);
    const QString& search() const { return search_; }
    // Whether a search filters the list: one of blanks and control characters does not.
    bool searching() const { return !folded_.isEmpty(); }
    void setOrder(AppOrder order);
    AppOrder order() const { return order_; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    QString search_;
    QStringList folded_;
    AppOrder order_ = AppOrder::Found;
};
