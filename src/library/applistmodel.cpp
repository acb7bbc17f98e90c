/*
 * Serves a list of apps to Qt views: rows below listed_ are the list's own, added by add, and rows
 * after them are apps filed elsewhere, appended by showElsewhere and dropped by hideElsewhere.
 * rows_ maps each key, case ignored, to its row, so a key shows once. Search text, file-name keys,
 * title sort keys and sizes are cached per row, filled on first use and cut back when rows go. An
 * add hides the elsewhere rows first, and a Batch wraps many adds in one reset. lessThan orders
 * rows for sorting, ties by row.
 */
#include "library/applistmodel.h"

#include "common/naturalorder.h"
#include "common/paths.h"
#include "common/printable.h"
#include "library/appsearch.h"

int AppListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant AppListModel::data(const QModelIndex& index, int role) const
{
    // A row past the end gives no data rather than reading past items_.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Item& item = items_[static_cast<size_t>(index.row())];
    switch (role) {
    // Control characters in a title or a favourite's name are written out: drawn raw they are boxes or break the line.
    case Qt::DisplayRole: return printableText(item.title);
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole: {
        // A screen reader hears the mark the eye sees on the icon, and the place the eye reads below it.
        const QString title = printableText(item.title);
        // The mark is looked up by PathKey, so a key marked in other letter case still counts.
        QString text = marked_.contains(PathKey{item.key}) ? title + QStringLiteral("（P/ECEにあります）") : title;
        // The tooltip puts the place on a line of its own; spoken text keeps it in one sentence.
        if (placesShown_)
            text += (role == Qt::ToolTipRole ? QStringLiteral("\n場所: ") : QStringLiteral("、場所: ")) + placeOf(item);
        return text;
    }
    case PlaceRole:
        if (!placesShown_)
            return {};
        return placeOf(item);
    // Rows from listed_ on are the elsewhere rows.
    case ListedRole: return index.row() < listed_;
    case Qt::DecorationRole: return item.icon.image();
    case KeyRole: return item.key;
    case MarkedRole: return marked_.contains(PathKey{item.key});
    case SearchRole: {
        // The cache grows to the row count with null entries, so rows added since are folded when
        // first asked.
        if (searched_.size() != items_.size())
            searched_.resize(items_.size());
        QString& text = searched_[static_cast<size_t>(index.row())];
        if (text.isNull()) {
            const QString maker = makerOf_ ? makerOf_(item.key) : QString();
            // Joined by a control character, which a folded search never holds: no hit spans two fields.
            text = foldForSearch(item.title + u'\n' + fileNameOf(item.key) + u'\n' + maker);
        }
        return text;
    }
    default: return {};
    }
}

QString AppListModel::placeOf(const Item& item) const
{
    // A null place means the row is one of the list's own, shown at listedPlace_.
    return printableText(item.place.isNull() ? listedPlace_ : item.place);
}

void AppListModel::clear()
{
    beginResetModel();
    items_.clear();
    rows_.clear();
    listed_ = 0;
    placesShown_ = false;
    truncateCaches(0);
    endResetModel();
}

// Only shrinks: the readers grow each cache lazily, so a short cache is fine, but a long one would
// hand a removed row's value to a later row.
void AppListModel::truncateCaches(size_t rows)
{
    for (auto* texts : {&searched_, &nameKeys_})
        if (texts->size() > rows)
            texts->resize(rows);
    if (titleKeys_.size() > rows)
        titleKeys_.resize(rows);
    if (sizes_.size() > rows)
        sizes_.resize(rows);
}

void AppListModel::showElsewhere(const std::vector<Elsewhere>& apps, const QString& listedPlace)
{
    // Dropping the earlier elsewhere rows and places first makes a second call replace them rather
    // than add to them.
    hideElsewhere();
    listedPlace_ = listedPlace;
    placesShown_ = true;
    // The own rows now show a place, so views refresh their tooltips.
    if (listed_ > 0)
        emit dataChanged(index(0), index(listed_ - 1), {Qt::ToolTipRole, Qt::AccessibleTextRole, PlaceRole});
    std::vector<Item> added;
    added.reserve(apps.size());
    for (const Elsewhere& app : apps) {
        // A place is never null: null marks the list's own.
        const QString place = app.place.isNull() ? QStringLiteral("") : app.place;
        const qsizetype before = rows_.size();
        int& slot = rows_[PathKey{app.key}];
        if (rows_.size() == before) {
            // Listed already: one of the list's own says every place it is filed too.
            if (slot < listed_ && place != listedPlace_) {
                items_[static_cast<size_t>(slot)].place = place;
                emit dataChanged(index(slot), index(slot), {Qt::ToolTipRole, Qt::AccessibleTextRole, PlaceRole});
            }
            continue;
        }
        // The row it gets after the insert: with 10 items and 2 already added, 12.
        slot = static_cast<int>(items_.size() + added.size());
        added.push_back({app.key, app.title, app.icon, place});
    }
    if (added.empty())
        return;
    // One insert for them all: the view keeps its selection, which a reset would drop.
    const int first = static_cast<int>(items_.size());
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(added.size()) - 1);
    items_.insert(items_.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    endInsertRows();
}

void AppListModel::hideElsewhere()
{
    // Kept so views are told of the own rows' changed places only when places were shown.
    const bool shown = placesShown_;
    placesShown_ = false;
    const int total = static_cast<int>(items_.size());
    if (total > listed_) {
        beginRemoveRows(QModelIndex(), listed_, total - 1);
        // Keys go from rows_ before the rows go, so rows_ never points past the end.
        for (size_t row = static_cast<size_t>(listed_); row < items_.size(); ++row)
            rows_.remove(PathKey{items_[row].key});
        items_.resize(static_cast<size_t>(listed_));
        truncateCaches(items_.size());
        endRemoveRows();
    }
    for (size_t row = 0; row < static_cast<size_t>(listed_); ++row)
        items_[row].place = QString();
    if (shown && listed_ > 0)
        emit dataChanged(index(0), index(listed_ - 1), {Qt::ToolTipRole, Qt::AccessibleTextRole, PlaceRole});
}

bool AppListModel::add(const QString& key, const QString& title, const LazyIcon& icon)
{
    return add(PathKey{key}, title, icon);
}

bool AppListModel::add(const PathKey& key, const QString& title, const LazyIcon& icon)
{
    // Own rows must stay at 0 to listed_ - 1, so elsewhere rows after them go before a new one is
    // appended.
    if (static_cast<int>(items_.size()) > listed_)
        hideElsewhere();
    const int row = static_cast<int>(items_.size());
    // One lookup: a slot made for the key is a new key.
    const qsizetype before = rows_.size();
    int& slot = rows_[key];
    if (rows_.size() == before)
        return false;
    slot = row;
    // Inside a Batch the enclosing reset covers the insert.
    if (!batching_)
        beginInsertRows(QModelIndex(), row, row);
    items_.push_back({key.text, title, icon, QString()});
    ++listed_;
    if (!batching_)
        endInsertRows();
    return true;
}

// Only the outermost Batch hides elsewhere rows and resets; a nested one does nothing, so the
// views see one reset.
AppListModel::Batch::Batch(AppListModel& model) : model_(model), outer_(!model.batching_)
{
    if (outer_) {
        model_.hideElsewhere();
        model_.beginResetModel();
        model_.batching_ = true;
    }
}

AppListModel::Batch::~Batch()
{
    if (outer_) {
        model_.batching_ = false;
        model_.endResetModel();
    }
}

QString AppListModel::keyAt(int row) const
{
    return row >= 0 && row < rowCount() ? items_[static_cast<size_t>(row)].key : QString();
}

QString AppListModel::titleAt(int row) const
{
    return row >= 0 && row < rowCount() ? items_[static_cast<size_t>(row)].title : QString();
}

// -1 for a key not listed.
int AppListModel::rowOfKey(const QString& key) const { return rows_.value(PathKey{key}, -1); }

QStringList AppListModel::keys() const
{
    QStringList out;
    for (const Item& item : items_)
        out << item.key;
    return out;
}

void AppListModel::setMarked(const QStringList& keys)
{
    QSet<PathKey> marked;
    for (const QString& key : keys)
        marked.insert(PathKey{key});
    // An unchanged set sends no change signal.
    if (marked == marked_)
        return;
    marked_ = std::move(marked);
    if (!items_.empty())
        emit dataChanged(index(0), index(rowCount() - 1), {Qt::ToolTipRole, Qt::AccessibleTextRole, MarkedRole});
}

const QString& AppListModel::nameKey(int row) const
{
    if (nameKeys_.size() != items_.size())
        nameKeys_.resize(items_.size());
    QString& text = nameKeys_[static_cast<size_t>(row)];
    if (text.isNull())
        text = foldForSearch(fileNameOf(items_[static_cast<size_t>(row)].key));
    return text;
}

const QCollatorSortKey& AppListModel::titleKey(int row) const
{
    if (titleKeys_.size() != items_.size())
        titleKeys_.resize(items_.size());
    std::optional<QCollatorSortKey>& key = titleKeys_[static_cast<size_t>(row)];
    if (!key) {
        // One TitleOrder serves all rows, built on first use.
        static const TitleOrder order;
        key = order.keyOf(items_[static_cast<size_t>(row)].title);
    }
    return *key;
}

qint64 AppListModel::sizeAt(int row) const
{
    // -2 marks an unread size, apart from the -1 given when no sizeOf_ is set.
    constexpr qint64 kNotRead = -2;
    if (sizes_.size() != items_.size())
        sizes_.resize(items_.size(), kNotRead);
    qint64& size = sizes_[static_cast<size_t>(row)];
    if (size == kNotRead)
        size = sizeOf_ ? sizeOf_(items_[static_cast<size_t>(row)].key) : -1;
    return size;
}

bool AppListModel::lessThan(int a, int b, AppOrder order) const
{
    // Rows out of range keep index order.
    if (a < 0 || b < 0 || a >= rowCount() || b >= rowCount())
        return a < b;
    int c = 0;
    switch (order) {
    case AppOrder::Found: break;
    case AppOrder::Title: c = titleKey(a).compare(titleKey(b)); break;
    case AppOrder::FileName: c = compareNatural(nameKey(a), nameKey(b)); break;
    case AppOrder::Size: {
        const qint64 x = sizeAt(a), y = sizeAt(b);
        // -1, 0 or 1 without subtracting, which could overflow: 5 against 9 gives 0 - 1 = -1.
        c = (x > y) - (x < y);
        break;
    }
    }
    // Ties, and every pair under Found, fall back to row order, so equal rows keep their row
    // order.
    return c != 0 ? c < 0 : a < b;
}
