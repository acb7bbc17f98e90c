/*
 * Builds the favourites tree and turns clicks and arrow keys into chosen nodes. rebuild makes a
 * fixed root with one child per distinct favourite name and an uncategorised node beside it, and
 * stores each item's kind and name in item data. nodeOf reads that data back, so a node's meaning
 * never depends on its text. selectNode and both input handlers go through nodeOf, and nodeChosen
 * fires only for an item that is both current and selected.
 */
#include "ui/favorites/favouritestree.h"

#include "common/nocasekey.h"
#include "common/printable.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSet>
#include <QStyle>

namespace {

// The stored name is the raw one, while the item's text may be the printable rewrite of it.
constexpr int kKindRole = Qt::UserRole;
constexpr int kNameRole = Qt::UserRole + 1;

}  // namespace

FavouritesTree::FavouritesTree(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setIconSize(QSize(16, 16));
    folderIcon_ = style()->standardIcon(QStyle::SP_DirIcon);
}

void FavouritesTree::rebuild(const QStringList& favourites)
{
    clear();
    auto node = [this](QTreeWidgetItem* item, const TreeNode& what, const QString& text) {
        item->setText(0, text);
        item->setData(0, kKindRole, static_cast<int>(what.kind));
        item->setData(0, kNameRole, what.favourite);
        item->setIcon(0, folderIcon_);
        return item;
    };
    QTreeWidgetItem* root = node(new QTreeWidgetItem(this), TreeNode::root(), QStringLiteral("お気に入り"));
    // The uncategorised node is a top-level sibling of the root, not its child.
    node(new QTreeWidgetItem(this), TreeNode::uncategorised(), QStringLiteral("未分類"));
    // A name listed twice is one favourite (one section): one node.
    QSet<IniName> shown;
    // The first spelling wins: a later name equal to it as an IniName adds no node.
    for (const QString& name : favourites) {
        IniName section{name};
        if (shown.contains(section))
            continue;
        shown.insert(section);
        // Written out: a control character in a name would draw as a box or break the line.
        node(new QTreeWidgetItem(root), TreeNode::favouriteNamed(name), printableText(name));
    }
    root->setExpanded(true);
}

TreeNode FavouritesTree::nodeOf(const QTreeWidgetItem* item)
{
    // With no item, as for currentNode when nothing is current, the answer is the uncategorised
    // node.
    if (!item)
        return TreeNode::uncategorised();
    return {static_cast<TreeNode::Kind>(item->data(0, kKindRole).toInt()), item->data(0, kNameRole).toString()};
}

bool FavouritesTree::selectNode(const TreeNode& node)
{
    // Every item is visited, children included, and the first equal node is taken. Equality
    // compares names exactly, so a name that differs only in letter case from the stored one finds
    // nothing.
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        if (nodeOf(*it) == node) {
            setCurrentItem(*it);
            return true;
        }
    }
    return false;
}

void FavouritesTree::mouseButtonReleased(Qt::MouseButton button)
{
    QTreeWidgetItem* selected = currentItem();
    // A release that leaves an item current but unselected emits nothing.
    if (button != Qt::LeftButton || !selected || !selected->isSelected())
        return;
    emit nodeChosen(nodeOf(selected));
}

void FavouritesTree::keyPressEvent(QKeyEvent* event)
{
    // The arrow keys choose a node as a click on it does.
    QTreeWidgetItem* before = currentItem();
    // The base class moves first, so the item read afterwards is the new current one. A key that
    // leaves the current item where it was emits nothing.
    QTreeWidget::keyPressEvent(event);
    QTreeWidgetItem* now = currentItem();
    if (now && now != before && now->isSelected())
        emit nodeChosen(nodeOf(now));
}

void FavouritesTree::mouseReleaseEvent(QMouseEvent* event)
{
    // The choice is emitted before the base class handles the release.
    mouseButtonReleased(event->button());
    QTreeWidget::mouseReleaseEvent(event);
}
