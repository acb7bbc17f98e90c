/*
 * Walks the favourites side of the main window: filing an app into a favourite through the chooser
 * dialog, removing it, moving between the uncategorised list and the favourites in the tree, and
 * which popup items and buttons are enabled. Tree nodes use "default" for the uncategorised list,
 * "favorite" for the root and each favourite's own name; NowTree holds the key of the list shown.
 * Favourites are set up in the store before openWindow, so the window reads them when it
 * populates.
 */
#include "favorites/favstore.h"
#include "favorites/form3.h"
#include "journeyfixture.h"

#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// Answers the favourite chooser with this favourite (or cancels when empty).
FakeUi::DialogDriver choose(const QString& favourite, QStringList* offered = nullptr, bool* okEnabled = nullptr)
{
    // The lambda captures by value, so the pointed-to offered and okEnabled must outlive the
    // dialog's run. It records the list and OK state before acting.
    return [=](QDialog& dialog) {
        auto& chooser = static_cast<Form3&>(dialog);
        if (offered)
            for (int i = 0; i < chooser.List1->count(); ++i)
                *offered << chooser.List1->item(i)->text();
        if (okEnabled)
            *okEnabled = chooser.Command1->isEnabled();
        if (favourite.isEmpty()) {
            // Command2 is the cancel path: the dialog closes without a favourite.
            chooser.Command2->click();
        } else {
            // findItems gives an empty list for an unknown name, and value(0) then yields a null
            // item.
            chooser.List1->setCurrentItem(chooser.List1->findItems(favourite, Qt::MatchExactly).value(0));
            // setCurrentItem emits no click signal, so the click handler is called by hand before
            // OK.
            chooser.List1_Click();
            chooser.Command1->click();
        }
        return dialog.result();
    };
}

}  // namespace

TEST_F(Journey, FilingAnAppMovesItIntoTheFavourite)
{
    pex("a/a.pex", "a");
    pex("b/b.pex", "b");
    PutFavList({"Games", "Tools"});
    openWindow();
    // Both apps are listed, in this order, before filing.
    ASSERT_EQ(listed(), (QStringList{at("a/a"), at("b/b")}));
    ASSERT_TRUE(form.SelectApp(at("b/b")));
    QStringList offered;
    bool okEnabled = true;
    ui.dialogs.push_back(choose("Tools", &offered, &okEnabled));
    form.mnuPOP_GoFavorite->trigger();
    EXPECT_EQ(offered, (QStringList{"Games", "Tools"}));
    EXPECT_FALSE(okEnabled);  // the uncategorised list preselects nothing
    EXPECT_EQ(ui.dialogTitles.back(), QStringLiteral("どこのお気に入りに登録しますか？"));
    // Once filed, b leaves the uncategorised list.
    EXPECT_EQ(listed(), QStringList{at("a/a")});
    // Filing does not switch the list shown.
    EXPECT_EQ(form.NowTree, "default");
    EXPECT_EQ(DlgResult, "");
    // The favourite stores the image path with its extension, unlike the app keys.
    EXPECT_EQ(GetFavSoft("Tools"), QStringList{at("b/b.pex")});
    form.SelectTree("Tools");
    EXPECT_EQ(listed(), QStringList{at("b/b")});
}

TEST_F(Journey, CancelledChooserFilesNothing)
{
    pex("a/a.pex", "a");
    PutFavList({"Games"});
    openWindow();
    form.SelectApp(at("a/a"));
    ui.dialogs.push_back(choose(""));
    form.mnuPOP_GoFavorite->trigger();
    EXPECT_TRUE(GetFavSoft("Games").isEmpty());
    EXPECT_EQ(listed(), QStringList{at("a/a")});
}

TEST_F(Journey, RemovingFromAFavouriteBringsTheAppBack)
{
    pex("a/a.pex", "a");
    pex("b/b.pex", "b");
    AddFavSoft("Games", at("a/a.pex"));
    AddFavSoft("Games", at("b/b.pex"));
    PutFavList({"Games"});
    openWindow();
    // Both apps are filed, so the uncategorised list starts empty.
    EXPECT_TRUE(listed().isEmpty());
    // Selecting the node and calling the mouse-up handler stands in for a click on the tree.
    form.SelectTreeNode("Games");
    form.TreeView1_MouseUp(Qt::LeftButton);
    ASSERT_EQ(listed(), (QStringList{at("a/a"), at("b/b")}));
    form.SelectApp(at("a/a"));
    form.mnuPOP_Del->trigger();  // default answer: No
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("お気に入りから削除しますか？\r\n（ファイル自体は削除されません）"));
    EXPECT_EQ(ui.shown[0].defaultButton, 2);
    // Declining leaves both entries in the favourite.
    EXPECT_EQ(GetFavSoft("Games").size(), 2);

    ui.answers.push_back(MsgAnswer::Yes);
    form.mnuPOP_Del->trigger();
    EXPECT_EQ(listed(), QStringList{at("b/b")});
    // After removal the favourite stays shown, now with b alone.
    EXPECT_EQ(form.NowTree, "Games");
    // Only the favourite entry goes; the image stays on disk.
    EXPECT_TRUE(QFile::exists(at("a/a.pex")));
    form.SelectTree("default");
    // The removed app is back in the uncategorised list.
    EXPECT_EQ(listed(), QStringList{at("a/a")});
}

TEST_F(Journey, TreeClicks)
{
    pex("a/a.pex", "a");
    AddFavSoft("Games", at("a/a.pex"));
    PutFavList({"Games"});
    openWindow();
    EXPECT_TRUE(listed().isEmpty());

    pex("late/late.pex", "late");  // appears on disk after the walk
    form.SelectTreeNode("default");
    form.TreeView1_MouseUp(Qt::LeftButton);
    EXPECT_TRUE(listed().isEmpty());  // re-clicking 未分類 does not reload

    form.SelectTreeNode("Games");
    form.TreeView1_MouseUp(Qt::RightButton);  // only the left button switches
    // The right button leaves the list shown unchanged.
    EXPECT_EQ(form.NowTree, "default");
    form.TreeView1_MouseUp(Qt::LeftButton);
    EXPECT_EQ(listed(), QStringList{at("a/a")});
    // The left button on the same node then switches to Games.
    EXPECT_EQ(form.NowTree, "Games");

    form.SelectTreeNode("favorite");
    form.TreeView1_MouseUp(Qt::LeftButton);  // the root keeps what is shown
    EXPECT_EQ(form.NowTree, "Games");
    EXPECT_EQ(listed(), QStringList{at("a/a")});

    form.SelectTree("default");
    EXPECT_EQ(listed(), QStringList{at("late/late")});  // coming from a favourite reloads

    // Re-clicking the favourite shown reads it afresh.
    form.SelectTree("Games");
    // The entry is added while Games is already shown, so only the re-click below can bring it in.
    AddFavSoft("Games", at("late/late.pex"));
    form.SelectTreeNode("Games");
    form.TreeView1_MouseUp(Qt::LeftButton);
    EXPECT_EQ(listed(), (QStringList{at("a/a"), at("late/late")}));
}

TEST_F(Journey, RemoveButtonFollowsTheList)
{
    pex("a/a.pex", "a");
    PutFavList({"Empty"});
    openWindow();
    // Remove is enabled while the shown list has an app.
    EXPECT_TRUE(form.Command3->isEnabled());
    form.SelectTree("Empty");
    // An empty favourite leaves nothing to remove.
    EXPECT_FALSE(form.Command3->isEnabled());
    form.SelectTree("default");
    EXPECT_TRUE(form.Command3->isEnabled());
}

TEST_F(Journey, PopupMenuEnablingRules)
{
    PutFavList({"Empty", "Full"});
    pex("f/f.pex", "f");
    AddFavSoft("Full", at("f/f.pex"));
    openWindow();
    struct Case {
        const char* node;
        bool toFavourite;
        bool fromFavourite;
    } cases[] = {{"default", true, false}, {"Empty", false, false}, {"Full", false, true}};
    for (const Case& c : cases) {
        form.SelectTree(c.node);
        // A right-button release on the list updates the popup items; the point passed is a null
        // QPoint.
        form.ListView1_MouseUp(Qt::RightButton, QPoint());
        EXPECT_TRUE(form.mnuPOP_OD->isEnabled()) << c.node;
        EXPECT_EQ(form.mnuPOP_GoFavorite->isEnabled(), c.toFavourite) << c.node;
        EXPECT_EQ(form.mnuPOP_Del->isEnabled(), c.fromFavourite) << c.node;
    }
    // Commands on an empty list do nothing.
    form.SelectTree("Empty");
    form.mnuPOP_OD->trigger();
    form.mnuPOP_GoFavorite->trigger();
    // With nothing selected, neither command opened a folder nor showed the chooser.
    EXPECT_TRUE(ui.opened.empty());
    EXPECT_TRUE(ui.dialogTitles.empty());
}

TEST_F(Journey, OpenTheAppsFolder)
{
    // The info file names the image, so the app's key is deep/dir/app.
    text("deep/dir/app.mki", "[FILES]\r\nPEX=app.pex\r\n");
    pex("deep/dir/app.pex", "a");
    openWindow();
    form.SelectApp(at("deep/dir/app"));
    form.mnuPOP_OD->trigger();
    ASSERT_EQ(ui.opened.size(), 1u);
    // The folder holding the app is opened as a local URL. cleanPath keeps the comparison
    // independent of separators.
    EXPECT_EQ(ui.opened[0], QUrl::fromLocalFile(QDir::cleanPath(at("deep/dir"))));
}

TEST_F(Journey, ChooserPreselectsTheFavouriteShown)
{
    PutFavList({"A", "B"});
    // Built directly with the favourite to show, the chooser preselects it and enables OK.
    Form3 shown("B");
    EXPECT_EQ(shown.List1->count(), 2);
    ASSERT_NE(shown.List1->currentItem(), nullptr);
    EXPECT_EQ(shown.List1->currentItem()->text(), "B");
    EXPECT_TRUE(shown.Command1->isEnabled());
    shown.Command1->click();
    // Accepting with B selected leaves its name in DlgResult.
    EXPECT_EQ(DlgResult, "B");

    PutFavList({});
    Form3 none("default");
    EXPECT_EQ(DlgResult, "");  // emptied on load
    EXPECT_EQ(none.List1->count(), 0);
    EXPECT_FALSE(none.Command1->isEnabled());
    none.Command1->click();
    // With no favourites, OK is disabled, and clicking it does not accept the dialog.
    EXPECT_NE(none.result(), QDialog::Accepted);
}

TEST_F(Journey, ListFollowsARenamedOrRemovedFavourite)
{
    pex("a/a.pex", "a");
    pex("b/b.pex", "b");
    AddFavSoft("Old", at("a/a.pex"));
    PutFavList({"Old"});
    openWindow();
    form.SelectTree("Old");
    ASSERT_EQ(listed(), QStringList{at("a/a")});

    // The store is renamed first and the tree rebuilt, then FavouritesEdited maps Old to New, so
    // the window follows the favourite it shows.
    RenFav("Old", "New");
    PutFavList({"New"});
    form.TV1_Init();
    form.FavouritesEdited({{"Old", "New"}});
    EXPECT_EQ(form.NowTree, "New");
    EXPECT_EQ(form.TreeView1->currentItem()->data(0, Qt::UserRole).toString(), "New");
    EXPECT_EQ(listed(), QStringList{at("a/a")});

    // Removing the shown favourite sends the window back to default, where both apps are now
    // uncategorised.
    DelFav("New");
    PutFavList({});
    form.TV1_Init();
    form.FavouritesEdited({});
    EXPECT_EQ(form.NowTree, "default");
    EXPECT_EQ(form.TreeView1->currentItem()->data(0, Qt::UserRole).toString(), "default");
    EXPECT_EQ(listed(), (QStringList{at("a/a"), at("b/b")}));
}

TEST_F(Journey, EditMenuRebuildsTheTree)
{
    PutFavList({"One"});
    openWindow();
    PutFavList({"One", "Two"});
    form.mnuCreFav->trigger();
    // Both favourites appear under the first top-level node after the edit menu fires.
    EXPECT_EQ(form.TreeView1->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(form.NowTree, "default");
}

TEST_F(Journey, FavouriteHoldingOneAppTwice)
{
    ASSERT_TRUE(emu.start());
    pex("a/a.pex", "a");
    pex("b/b.pex", "b");
    // The favourite is written by hand with a twice-listed a and an entry for a missing app.
    // ClearIniCache makes the window read this file, not a cached copy.
    WriteBytes(IniPath, ("[Favorite]\r\nN=1\r\n1=F\r\n[F]\r\nN=3\r\n1=" + at("a/a.pex") + "\r\n2=" +
                         at("gone/gone.pex") + "\r\n3=" + at("a/a.pex") + "\r\n")
                            .toUtf8());
    ClearIniCache();
    openWindow();
    // a counts as filed, so only b is uncategorised.
    EXPECT_EQ(listed(), QStringList{at("b/b")});
    form.SelectTree("F");
    EXPECT_EQ(listed(), QStringList{at("a/a")});  // once, and without the entry whose files are gone
    form.SelectApp(at("a/a"));
    form.ListView1_ItemClick(at("a/a"));
    // The app is sent, then uninstalled with Yes, leaving the device empty.
    form.Command1->click();
    ui.answers.push_back(MsgAnswer::Yes);
    form.Command3->click();
    EXPECT_TRUE(deviceNames().isEmpty());
    ui.answers.push_back(MsgAnswer::Yes);
    form.mnuPOP_Del->trigger();
    // One removal drops both entries for a but keeps the entry for the missing app.
    EXPECT_EQ(GetFavSoft("F"), QStringList{at("gone/gone.pex")});
    EXPECT_TRUE(listed().isEmpty());
}

TEST_F(Journey, MouseOnTheTreeAndTheListReachesTheHandlers)
{
    pex("a/a.pex", "a");
    AddFavSoft("Games", at("a/a.pex"));
    PutFavList({"Games"});
    pex("b/b.pex", "b");
    openWindow();
    // The form must be shown so items have on-screen rectangles that real mouse clicks can hit.
    form.show();
    QTreeWidgetItem* games = form.TreeView1->topLevelItem(0)->child(0);
    QRect rect = form.TreeView1->visualItemRect(games);
    QTest::mouseClick(form.TreeView1->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(form.NowTree, "Games");
    EXPECT_EQ(listed(), QStringList{at("a/a")});

    QRect item = form.ListView1->visualRect(form.ListView1Items->index(0));
    QTest::mouseClick(form.ListView1->viewport(), Qt::LeftButton, {}, item.center());
    // A real click on the list selects the app and fills the details, whose title row reads a.
    EXPECT_EQ(form.SelectedAppKey(), at("a/a"));
    EXPECT_EQ(detail(0), "a");
}
