#include "ui/library/appfilter.h"

#include "library/appsearch.h"

void AppFilter::setSearch(const QString& text)
{
    if (text == search_)
        return;
    search_ = text;
    folded_ = foldSearch(text);
    invalidateFilter();
}

void AppFilter::setOrder(AppOrder order)
{
    if (order == order_)
        return;
    order_ = order;
    // Column -1 gives back the list's own order; the same column again is not sorted anew by itself.
    if (order == AppOrder::Found)
        sort(-1);
    else if (sortColumn() == 0)
        invalidate();
    else
        sort(0);
}

bool AppFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    // Apps filed elsewhere show only as hits of a search.
    if (!searching())
        return index.data(AppListModel::ListedRole).toBool();
    return holdsSearch(index.data(AppListModel::SearchRole).toString(), folded_);
}

bool AppFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    // The model's own comparison: no text is copied through a variant per step.
    if (const auto* apps = qobject_cast<const AppListModel*>(sourceModel()))
        return apps->lessThan(left.row(), right.row(), order_);
    return QSortFilterProxyModel::lessThan(left, right);
}
