#pragma once
// The apps the list shows: those whose title, file name or maker contain the
// search text (letter case and width aside). Filters the view, never the library.
#include <QSortFilterProxyModel>

class AppFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void setSearch(const QString& text);
    const QString& search() const { return search_; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString search_;
    QString folded_;
};
