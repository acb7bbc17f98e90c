#pragma once
#include <QHeaderView>
#include <QTreeWidget>

#include <utility>

// A list of rows under column headings, without tree decoration.
template <typename List = QTreeWidget, typename... More>
List* reportList(QWidget* parent, const QStringList& columns, More&&... more)
{
    auto* list = new List(parent, std::forward<More>(more)...);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setHeaderLabels(columns);
    list->header()->setSectionsMovable(false);
    return list;
}
