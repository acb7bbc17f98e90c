// The favourites tree and the app list's pop-up commands of the main window.
#include "app/form1.h"
#include "common/globals.h"
#include "common/paths.h"
#include "common/shellopen.h"
#include "common/uiservices.h"
#include "favorites/favstore.h"
#include "favorites/form3.h"
#include "library/applistmodel.h"
#include "library/softinfo.h"

#include <QAction>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

void Form1::TV1_Init()
{
    // Unlike FavouritesTree::rebuild, this gives a name listed twice in [Favorite] two nodes.
    TreeView1->clear();
    auto node = [this](QTreeWidgetItem* item, const QString& key, const QString& text) {
        item->setText(0, text);
        item->setData(0, Qt::UserRole, key);
        item->setIcon(0, *ImageList2);
        return item;
    };
    QTreeWidgetItem* favorites =
        node(new QTreeWidgetItem(TreeView1), QStringLiteral("favorite"), QStringLiteral("お気に入り"));
    node(new QTreeWidgetItem(TreeView1), QStringLiteral("default"), QStringLiteral("未分類"));
    for (const QString& name : GetFavList())
        node(new QTreeWidgetItem(favorites), name, name);
    favorites->setExpanded(true);
}

bool Form1::SelectTreeNode(const QString& key)
{
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).toString() == key) {
            TreeView1->setCurrentItem(*it);
            return true;
        }
    }
    return false;
}

void Form1::SelectTree(const QString& key)
{
    // The root node has no list of its own, so choosing it keeps NowTree and the list as they
    // were.
    QString shown = key;
    if (key == QLatin1String("default")) {
        // The uncategorised list is reloaded only when switching to it, not when it is already
        // shown.
        if (NowTree != QLatin1String("default")) {
            LV1_Init();
            GetSoftList(QString());
        }
    } else if (key == QLatin1String("favorite")) {
        shown = NowTree;
    } else {
        // A favourite is read afresh even when it is the one shown.
        ListView1Items->clear();
        ListView1->setFlow(QListView::LeftToRight);
        LV3_Init();
        GetFSI(key);
    }
    Command3->setEnabled(ListView1Items->rowCount() > 0);
    NowTree = shown;
}

void Form1::TreeView1_MouseUp(Qt::MouseButton button)
{
    QTreeWidgetItem* selected = TreeView1->currentItem();
    if (button != Qt::LeftButton || !selected || !selected->isSelected())
        return;
    SelectTree(selected->data(0, Qt::UserRole).toString());
}

void Form1::ListView1_MouseUp(Qt::MouseButton button, const QPoint& globalPos)
{
    if (button != Qt::RightButton)
        return;
    // Filing is offered only in the uncategorised list, and removal only in a favourite's list
    // that has rows.
    const bool uncategorised = NowTree == QLatin1String("default");
    mnuPOP_GoFavorite->setEnabled(uncategorised);
    mnuPOP_Del->setEnabled(!uncategorised && ListView1Items->rowCount() > 0);
    // A null position sets the menu entries without showing the menu.
    if (!globalPos.isNull())
        mnuPOPUP_LV1->popup(globalPos);
}

void Form1::mnuPOP_OD_Click()
{
    if (ListView1Items->rowCount() == 0)
        return;
    if (const softInfoCls* rec = SoftInfos.find(SelectedAppKey()))
        ShellOpen(SplitPath(rec->InstFile)[0]);
}

void Form1::mnuPOP_GoFavorite_Click()
{
    if (ListView1Items->rowCount() == 0)
        return;
    const softInfoCls* rec = SoftInfos.find(SelectedAppKey());
    if (!rec)
        return;
    const QString installFile = rec->InstFile;
    Form3 chooser(NowTree, this);
    Ui().execDialog(chooser);
    // An empty DlgResult means nothing was chosen. It is cleared after use so that a later check
    // does not see this choice.
    if (DlgResult.isEmpty())
        return;
    AddFavSoft(DlgResult, installFile);
    // The uncategorised list, the only one this command is enabled in, is read again.
    LV1_Init();
    GetSoftList(QString());
    DlgResult.clear();
}

void Form1::mnuPOP_Del_Click()
{
    // The favourite and the record are taken before the question is asked.
    const QString favourite = NowTree;
    const softInfoCls* rec = SoftInfos.find(SelectedAppKey());
    if (MsgBox(QStringLiteral("お気に入りから削除しますか？\r\n（ファイル自体は削除されません）"), MsgIcon::Question,
               MsgButtons::YesNo, 2, this) != MsgAnswer::Yes)
        return;
    // Without a record nothing is removed, but the list is still reloaded.
    if (rec)
        DelFavSoft(favourite, rec->InstFile);
    LV1_Init();
    // SelectTree rereads a favourite even when it is the one shown, which refreshes the list after
    // the removal.
    SelectTree(favourite);
}

void Form1::mnuCreFav_Click()
{
    // The favourites editor comes with a later change; until then the tree is
    // rebuilt from the store as it stands.
    TV1_Init();
    FavouritesEdited({});
}

void Form1::FavouritesEdited(const QHash<QString, QString>& renamed)
{
    // After a rebuild only the node needs reselecting, and the list stays as it is.
    if (NowTree == QLatin1String("default")) {
        SelectTreeNode(NowTree);
        return;
    }
    // A shown favourite that was renamed is looked for under its new name, and the check below is
    // case-sensitive.
    const QString current = renamed.value(NowTree, NowTree);
    if (!GetFavList().contains(current)) {
        // The favourite shown is gone: show what no favourite holds.
        SelectTreeNode(QStringLiteral("default"));
        SelectTree(QStringLiteral("default"));
        return;
    }
    // For example, NowTree "Games" with renamed {"Games": "Play"} and "Play" listed selects the
    // Play node and rereads it, so NowTree becomes "Play". A favourite that was not renamed only
    // gets its node back.
    SelectTreeNode(current);
    if (current != NowTree)
        SelectTree(current);
}
