#include "library/applistmodel.h"

#include "common/naturalorder.h"
#include "common/paths.h"
#include "library/appsearch.h"

int AppListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant AppListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Item& item = items_[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole: return item.title;
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        // A screen reader hears the mark the eye sees on the icon.
        return marked_.contains(PathKey{item.key}) ? item.title + QStringLiteral("（P/ECEにあります）") : item.title;
    case Qt::DecorationRole: return item.icon.image();
    case KeyRole: return item.key;
    case MarkedRole: return marked_.contains(PathKey{item.key});
    case SearchRole: {
        if (searched_.size() != items_.size())
            searched_.resize(items_.size());
        QString& text = searched_[static_cast<size_t>(index.row())];
        if (text.isNull()) {
            const QString maker = makerOf_ ? makerOf_(item.key) : QString();
            text = foldForSearch(item.title + u'\n' + fileNameOf(item.key) + u'\n' + maker);
        }
        return text;
    }
    default: return {};
    }
}

void AppListModel::clear()
{
    beginResetModel();
    items_.clear();
    rows_.clear();
    searched_.clear();
    titleKeys_.clear();
    nameKeys_.clear();
    sizes_.clear();
    endResetModel();
}

bool AppListModel::add(const QString& key, const QString& title, const LazyIcon& icon)
{
    return add(PathKey{key}, title, icon);
}

bool AppListModel::add(const PathKey& key, const QString& title, const LazyIcon& icon)
{
    const int row = static_cast<int>(items_.size());
    // One lookup: a slot made for the key is a new key.
    const qsizetype before = rows_.size();
    int& slot = rows_[key];
    if (rows_.size() == before)
        return false;
    slot = row;
    if (!batching_)
        beginInsertRows(QModelIndex(), row, row);
    items_.push_back({key.text, title, icon});
    if (!batching_)
        endInsertRows();
    return true;
}

AppListModel::Batch::Batch(AppListModel& model) : model_(model), outer_(!model.batching_)
{
    if (outer_) {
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
    if (marked == marked_)
        return;
    marked_ = std::move(marked);
    if (!items_.empty())
        emit dataChanged(index(0), index(rowCount() - 1), {Qt::ToolTipRole, Qt::AccessibleTextRole, MarkedRole});
}

const QString& AppListModel::sortText(int row, AppOrder order) const
{
    std::vector<QString>& texts = order == AppOrder::Title ? titleKeys_ : nameKeys_;
    if (texts.size() != items_.size())
        texts.resize(items_.size());
    const Item& item = items_[static_cast<size_t>(row)];
    QString& text = texts[static_cast<size_t>(row)];
    if (text.isNull())
        text = foldForSearch(order == AppOrder::Title ? item.title : fileNameOf(item.key));
    return text;
}

qint64 AppListModel::sizeAt(int row) const
{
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
    if (a < 0 || b < 0 || a >= rowCount() || b >= rowCount())
        return a < b;
    int c = 0;
    switch (order) {
    case AppOrder::Found: break;
    case AppOrder::Title:
    case AppOrder::FileName: c = compareNatural(sortText(a, order), sortText(b, order)); break;
    case AppOrder::Size: {
        const qint64 x = sizeAt(a), y = sizeAt(b);
        c = (x > y) - (x < y);
        break;
    }
    }
    return c != 0 ? c < 0 : a < b;
}
