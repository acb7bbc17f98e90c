#pragma once
// The items of the app list: key, title and the icon held in ImageList1.
#include <QAbstractListModel>
#include <QString>

#include "common/nocasekey.h"

#include <vector>

class AppListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int KeyRole = Qt::UserRole;

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void clear();
    // Adds an item; false when an item already has the key.
    bool add(const QString& key, const QString& title);
    QString keyAt(int row) const;
    QString titleAt(int row) const;
    int rowOfKey(const QString& key) const;
    QStringList keys() const;
    // Icons come from ImageList1 only while it is attached.
    void setIconsAttached(bool attached);

private:
    struct Item {
        QString key;
        QString title;
    };
    std::vector<Item> items_;
    QHash<PathKey, int> rows_;
    bool iconsAttached_ = true;
};
