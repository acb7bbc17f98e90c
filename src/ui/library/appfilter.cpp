#include "ui/library/appfilter.h"

#include "library/applistmodel.h"
#include "library/appsearch.h"

void AppFilter::setSearch(const QString& text)
{
    if (text == search_)
        return;
    search_ = text;
    folded_ = foldForSearch(text.trimmed());
    invalidateFilter();
}

bool AppFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (folded_.isEmpty())
        return true;
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    return index.data(AppListModel::SearchRole).toString().contains(folded_);
}
