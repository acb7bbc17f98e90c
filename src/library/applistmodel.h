#pragma once
// The items of the app list: key, title and icon, and a mark on the apps the
// device holds. While a search spans the whole library, the apps filed
// elsewhere follow the list's own, each with the place it is filed under.
#include <QAbstractListModel>
#include <QCollatorSortKey>
#include <QImage>
#include <QSet>
#include <QString>

#include "common/nocasekey.h"
#include "library/lazyicon.h"

#include <functional>
#include <optional>
#include <vector>

// The orders the list shows its apps in: as found (the library's order), by
// title, by file name, by the bytes of the app's files.
enum class AppOrder { Found, Title, FileName, Size };

class AppListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int KeyRole = Qt::UserRole;
    // true for an app whose files the device holds.
    static constexpr int MarkedRole = Qt::UserRole + 1;
    // What a search looks in, folded (foldForSearch): the title, the install
    // file's name and the maker.
    static constexpr int SearchRole = Qt::UserRole + 2;
    // Where the app is filed (a favourite's name or 未分類, or several joined
    // by 、), while places are shown.
    static constexpr int PlaceRole = Qt::UserRole + 3;
    // true for an app of the list itself, false for one filed elsewhere.
    static constexpr int ListedRole = Qt::UserRole + 4;

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void clear();
    // Adds an item to the list itself; false when an item already has the key.
    // Apps filed elsewhere are taken away first.
    bool add(const QString& key, const QString& title, const LazyIcon& icon);
    // The same, with the key already folded.
    bool add(const PathKey& key, const QString& title, const LazyIcon& icon);

    // Many adds told to the views as one change rather than one insert each
    // (a library of thousands): the list is reset once when the batch ends.
    class Batch {
    public:
        explicit Batch(AppListModel& model);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        AppListModel& model_;
        bool outer_;
    };
    // The apps filed elsewhere, after the list's own, and every item says
    // where it is filed: listedPlace for the list's own, or the place given
    // for one of them (one filed in other favourites too). Replaces those
    // shown before.
    struct Elsewhere {
        QString key;
        QString title;
        LazyIcon icon;
        QString place;
    };
    void showElsewhere(const std::vector<Elsewhere>& apps, const QString& listedPlace);
    // Back to the list's own apps, without places.
    void hideElsewhere();
    bool placesShown() const { return placesShown_; }
    // How many items are the list's own: the first rows.
    int listedCount() const { return listed_; }

    QString keyAt(int row) const;
    QString titleAt(int row) const;
    int rowOfKey(const QString& key) const;
    QStringList keys() const;

    // The apps to mark (by key, compared without regard to case); kept while
    // the list is filled again, until the next call.
    void setMarked(const QStringList& keys);
    // Where the maker of an app (by key) is found, for searches.
    void setMakerLookup(std::function<QString(const QString& key)> lookup) { makerOf_ = std::move(lookup); }
    bool isMarked(const QString& key) const { return marked_.contains(PathKey{key}); }
    // Where the bytes of an app's files (by key) are found, for the order by size.
    void setSizeLookup(std::function<qint64(const QString& key)> lookup) { sizeOf_ = std::move(lookup); }

    // Whether the app in row a comes before the one in row b: titles in
    // reading order (hiragana and katakana together, 2 before 10), file names
    // as people read them (2 before 10, letter case and width aside); apps
    // alike in the order keep the order they were found in.
    bool lessThan(int a, int b, AppOrder order) const;

private:
    struct Item {
        QString key;
        QString title;
        LazyIcon icon;
        QString place;  // null for the list's own, unless filed elsewhere too
    };
    // What an item says of where it is filed, written out to be drawn.
    QString placeOf(const Item& item) const;
    std::vector<Item> items_;
    int listed_ = 0;
    bool placesShown_ = false;
    QString listedPlace_;
    QHash<PathKey, int> rows_;
    QSet<PathKey> marked_;
    std::function<QString(const QString&)> makerOf_;
    // SearchRole's texts by row, made on the first search: a list nobody
    // searches costs nothing for them.
    mutable std::vector<QString> searched_;
    // What an order compares, made the first time the list is shown in it.
    const QString& nameKey(int row) const;
    const QCollatorSortKey& titleKey(int row) const;
    qint64 sizeAt(int row) const;
    std::function<qint64(const QString&)> sizeOf_;
    mutable std::vector<std::optional<QCollatorSortKey>> titleKeys_;
    mutable std::vector<QString> nameKeys_;
    mutable std::vector<qint64> sizes_;
    bool batching_ = false;
    // The rows' cached texts and keys, cut back to this many rows.
    void truncateCaches(size_t rows);
};
