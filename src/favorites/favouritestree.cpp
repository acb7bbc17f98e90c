/*
 * Builds and drives the favourites tree. rebuild clears it, adds the two fixed top-level nodes,
 * and adds one child of the root for each distinct favourite name, with each node storing its key
 * under Qt::UserRole. selectNode finds a node by that key, and a left-button release turns the
 * current node's key into nodeChosen.
 */
#include "favorites/favouritestree.h"

#include "common/nocasekey.h"

#include <QSet>

#include <QMouseEvent>
#include <QStyle>

FavouritesTree::FavouritesTree(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setIconSize(QSize(16, 16));
    // Fetched once, so every node that rebuild makes shares this one folder icon.
    folderIcon_ = style()->standardIcon(QStyle::SP_DirIcon);
}

void FavouritesTree::rebuild(const QStringList& favourites)
{
    clear();
    auto node = [this](QTreeWidgetItem* item, const QString& key, const QString& text) {
        item->setText(0, text);
        item->setData(0, Qt::UserRole, key);
        item->setIcon(0, folderIcon_);
        return item;
    };
    QTreeWidgetItem* root = node(new QTreeWidgetItem(this), kFavouritesRootKey, QStringLiteral("お気に入り"));
    node(new QTreeWidgetItem(this), kUncategorisedKey, QStringLiteral("未分類"));
    // A name listed twice is one favourite (one section): one node.
    QSet<IniName> shown;
    for (const QString& name : favourites) {
        IniName section{name};
        if (shown.contains(section))
            continue;
        shown.insert(section);
        node(new QTreeWidgetItem(root), name, name);
    }
    root->setExpanded(true);
}

bool FavouritesTree::selectNode(const QString& key)
{
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        // The comparison is exact, and the walk goes in tree order with the root first, so the
        // first node holding the key wins.
        if ((*it)->data(0, Qt::UserRole).toString() == key) {
            setCurrentItem(*it);
            return true;
        }
    }
    return false;
}

void FavouritesTree::mouseButtonReleased(Qt::MouseButton button)
{
    QTreeWidgetItem* selected = currentItem();
    if (button != Qt::LeftButton || !selected || !selected->isSelected())
        return;
    emit nodeChosen(selected->data(0, Qt::UserRole).toString());
}

void FavouritesTree::mouseReleaseEvent(QMouseEvent* event)
{
    mouseButtonReleased(event->button());
    // The tree's own release handling still runs after the choice is signalled.
    QTreeWidget::mouseReleaseEvent(event);
}
