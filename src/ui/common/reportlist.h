#pragma once
#include <QHeaderView>
#include <QTreeWidget>

// A list of rows under column headings, without tree decoration.
template <typename List = QTreeWidget>
List* reportList(QWidget* parent, const QStringList& columns)
{
    auto* list = new List(parent);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setHeaderLabels(columns);
    list->header()->setSectionsMovable(false);
    return list;
}
