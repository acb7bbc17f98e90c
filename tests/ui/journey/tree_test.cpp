/*
 * Drives the main window through the Journey fixture. Each test first builds apps on disk with
 * pex() and text(), seeds the favourites store, and then calls openWindow(). Dialogs are answered
 * by drivers pushed onto ui.dialogs before the action that opens them, and message boxes by
 * answers pushed onto ui.answers; when no answer is queued, a message box takes its default
 * button. Results are read back from listed(), listShown(), the favourites store, the settings
 * file and the record of shown messages, titles and opened URLs. The tests cover filing apps into
 * favourites, removing them, tree and list input, the remove button, the pop-up menu, and the
 * chooser's layout and keyboard handling.
 */
#include "favorites/favouritesstore.h"
#include "ui/favorites/favouritechooser.h"
#include "ui/favorites/favouriteseditor.h"
#include "journeyfixture.h"
#include "ui/common/place.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace {

// Answers the favourite chooser with this favourite (or cancels when empty).
FakeUi::DialogDriver choose(const QString& favourite, QStringList* offered = nullptr, bool* okEnabled = nullptr)
{
    // The lambda captures by copy because it runs later, when the window opens the chooser.
    // Capturing the favourite parameter by reference would leave it pointing at a temporary that
    // is already gone.
    return [=](QDialog& dialog) {
        // The cast holds only if this driver sits in the queue at the chooser's turn. Tests that
        // open other dialogs push their own drivers in the order those dialogs appear.
        auto& chooser = static_cast<FavouriteChooser&>(dialog);
        // The offered names are collected before any selection is made, so the caller sees the
        // list exactly as the chooser first presented it.
        if (offered)
            for (int i = 0; i < chooser.favouriteList()->count(); ++i)
                *offered << chooser.favouriteList()->item(i)->text();
        // This records the Ok button's state before this driver selects anything, which is how a
        // test checks whether the chooser preselected a favourite.
        if (okEnabled)
            *okEnabled = chooser.okButton()->isEnabled();
        // An empty name stands for cancelling; choose("") answers the chooser with its Cancel
        // button.
        if (favourite.isEmpty()) {
            chooser.cancelButton()->click();
        } else {
            // value(0) yields a null item instead of failing when no entry matches the name
            // exactly.
            chooser.favouriteList()->setCurrentItem(chooser.favouriteList()->findItems(favourite, Qt::MatchExactly).value(0));
            // This brings the Ok button's enabled state in line with the new current item before
            // it is clicked, because click() on a disabled button does nothing.
            chooser.updateOkButton();
            chooser.okButton()->click();
        }
        // The dialog's result goes back to the fixture as the outcome of showing it.
        return dialog.result();
    };
}

}  // namespace

TEST_F(Journey, FilingAnAppMovesItIntoTheFavourite)
{
    pex("a/a.pex", "a");
    pex("b/b.pex", "b");
    favourites().setNames({"Games", "Tools"});
    openWindow();
    // Both apps start uncategorised, since no favourite holds them yet.
    ASSERT_EQ(listed(), (QStringList{at("a/a"), at("b/b")}));
    ASSERT_TRUE(window->appList()->selectApp(at("b/b")));
    QStringList offered;
    bool okEnabled = true;
    // Chooses Tools, and also captures the names offered and whether Ok began enabled.
    ui.dialogs.push_back(choose("Tools", &offered, &okEnabled));
    window->appListMenu()->fileIntoFavouriteAction()->trigger();
    EXPECT_EQ(offered, (QStringList{"Games", "Tools"}));
    EXPECT_FALSE(okEnabled);  // the uncategorised list preselects nothing
    EXPECT_EQ(ui.dialogTitles.back(), QStringLiteral("どこのお気に入りに登録しますか？"));
    // The filed app leaves the uncategorised list, while the view itself stays on uncategorised.
    EXPECT_EQ(listed(), QStringList{at("a/a")});
    EXPECT_EQ(window->listShown(), TreeNode::uncategorised());
    // The store keeps the .pex path, not the app key that listed() reports: b/b is stored as
    // b/b.pex.
    EXPECT_EQ(favourites().installFiles("Tools"), QStringList{at("b/b.pex")});
    window->showFavourite("Tools");
    EXPECT_EQ(listed(), QStringList{at("b/b")});
}

// お気に入りへ with favourites there: the chooser still makes a new one, and
// the app is filed into it.
TEST_F(Journey, FilingIntoANewFavouriteBesideOthers)
{
    pex("a/a.pex", "a");
    pex("b/b.pex", "b");
    favourites().setNames({"Games"});
    openWindow();
    mouseClickApp(at("b/b"));
    ASSERT_EQ(window->appList()->selectedKey(), at("b/b"));
    // The first driver answers the chooser by asking for a new favourite instead of picking Games.
    ui.dialogs.push_back([](QDialog& dialog) {
        auto& chooser = static_cast<FavouriteChooser&>(dialog);
        // Showing the chooser makes isVisible() meaningful; on a hidden dialog every child reports
        // not visible.
        chooser.show();
        // Only a button in sight can be clicked.
        EXPECT_TRUE(chooser.newFavouriteButton()->isVisible());
        if (chooser.newFavouriteButton()->isVisible())
            QTest::mouseClick(chooser.newFavouriteButton(), Qt::LeftButton);
        return chooser.result();
    });
    // The second driver answers the naming dialog that the new-favourite button opens, typing
    // Tools and confirming.
    ui.dialogs.push_back([](QDialog& dialog) {
        auto& naming = static_cast<FavouriteNameDialog&>(dialog);
        naming.show();
        QTest::keyClicks(naming.nameEdit(), "Tools");
        QTest::mouseClick(naming.okButton(), Qt::LeftButton);
        return naming.result();
    });
    window->appListMenu()->fileIntoFavouriteAction()->trigger();
    // No message may appear; on failure, every shown text is joined into the test output.
    EXPECT_TRUE(ui.shown.empty()) << ui.shownTexts().join('|').toStdString();
    EXPECT_EQ(favourites().names(), (QStringList{"Games", "Tools"}));
    EXPECT_EQ(favourites().installFiles("Tools"), QStringList{at("b/b.pex")});
    // Top-level item 0 is the root, and its children are the favourites: Games and the new Tools
    // make 2.
    EXPECT_EQ(window->favouritesTree()->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(listed(), QStringList{at("a/a")});
}

TEST_F(Journey, EveryFilingTheSettingsFileRefusesIsTold)
{
    pex("a/a.pex", "a");
    pex("b/b.pex", "b");
    favourites().setNames({"Games"});
    openWindow();
    // Making the settings file owner-read-only causes every write of a filing to fail.
    QFile::setPermissions(settings.iniPath, QFile::ReadOwner);
    // The expected message is the ini path, then CRLF, then the failure text.
    const QString failed = settings.iniPath + QStringLiteral("\r\nへの書き込みに失敗しました");
    // Two apps are filed into Games in turn, each with its own chooser driver, so each failure
    // must be reported on its own.
    for (const char* app : {"a/a", "b/b"}) {
        ASSERT_TRUE(window->appList()->selectApp(at(app)));
        ui.dialogs.push_back(choose("Games"));
        window->appListMenu()->fileIntoFavouriteAction()->trigger();
    }
    // Write permission comes back right after the last filing, before any check runs.
    QFile::setPermissions(settings.iniPath, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(ui.shownTexts(), (QStringList{failed, failed}));  // the second failure too, not only the first
    // Neither failed write may leave an entry behind in Games.
    EXPECT_TRUE(favourites().installFiles("Games").isEmpty());
}

TEST_F(Journey, AnAppWhosePathTheSettingsFileCannotHoldIsNotFiled)
{
    // The directory name has a non-ASCII letter; per the test name, the settings file cannot hold
    // this path.
    pex(QStringLiteral("zoë/a.pex"), "a");
    favourites().setNames({"Games"});
    openWindow();
    ASSERT_TRUE(window->appList()->selectApp(at(QStringLiteral("zoë/a"))));
    // A byte snapshot lets the test prove the file is left untouched.
    const QByteArray before = readBytes(settings.iniPath);
    window->appListMenu()->fileIntoFavouriteAction()->trigger();
    ASSERT_EQ(ui.shown.size(), 1u);  // said before the chooser, naming the path
    // The message starts with the full .pex path followed by CRLF.
    EXPECT_TRUE(ui.shown[0].text.startsWith(at(QStringLiteral("zoë/a.pex")) + QStringLiteral("\r\n")));
    // No dialog title was recorded, so the chooser never opened.
    EXPECT_TRUE(ui.dialogTitles.empty());
    EXPECT_EQ(readBytes(settings.iniPath), before);
}

TEST_F(Journey, CancelledChooserFilesNothing)
{
    pex("a/a.pex", "a");
    favourites().setNames({"Games"});
    openWindow();
    window->appList()->selectApp(at("a/a"));
    // choose("") cancels, so nothing may be stored and the app stays listed.
    ui.dialogs.push_back(choose(""));
    window->appListMenu()->fileIntoFavouriteAction()->trigger();
    EXPECT_TRUE(favourites().installFiles("Games").isEmpty());
    EXPECT_EQ(listed(), QStringList{at("a/a")});
}

TEST_F(Journey, RemovingFromAFavouriteBringsTheAppBack)
{
    pex("a/a.pex", "a");
    pex("b/b.pex", "b");
    // Both apps are placed in Games before the window opens, so the uncategorised list starts
    // empty.
    favourites().addApp("Games", at("a/a.pex"));
    favourites().addApp("Games", at("b/b.pex"));
    favourites().setNames({"Games"});
    openWindow();
    EXPECT_TRUE(listed().isEmpty());
    // Selecting a node and then releasing the left button together stand in for a left click on
    // the tree.
    window->favouritesTree()->selectNode(TreeNode::favouriteNamed("Games"));
    window->favouritesTree()->mouseButtonReleased(Qt::LeftButton);
    ASSERT_EQ(listed(), (QStringList{at("a/a"), at("b/b")}));
    window->appList()->selectApp(at("a/a"));
    window->appListMenu()->removeFromFavouriteAction()->trigger();  // default answer: No
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("お気に入りから削除しますか？\r\n（ファイル自体は削除されません）"));
    EXPECT_EQ(ui.shown[0].defaultButton, 2);
    // Answering No keeps both entries.
    EXPECT_EQ(favourites().installFiles("Games").size(), 2);

    // Yes is queued for the next question only; each queued answer is consumed by a single message
    // box.
    ui.answers.push_back(MsgAnswer::Yes);
    window->appListMenu()->removeFromFavouriteAction()->trigger();
    EXPECT_EQ(listed(), QStringList{at("b/b")});
    // The view stays on Games after the removal, and only the removed app leaves the list.
    EXPECT_EQ(window->listShown(), TreeNode::favouriteNamed("Games"));
    // Removal touches only the store; the app's file stays on disk.
    EXPECT_TRUE(QFile::exists(at("a/a.pex")));
    window->showUncategorised();
    EXPECT_EQ(listed(), QStringList{at("a/a")});
}

TEST_F(Journey, TreeClicks)
{
    pex("a/a.pex", "a");
    favourites().addApp("Games", at("a/a.pex"));
    favourites().setNames({"Games"});
    openWindow();
    EXPECT_TRUE(listed().isEmpty());

    // late.pex is created after openWindow() has scanned the disk, so only a reload can list it.
    pex("late/late.pex", "late");  // appears on disk after the walk
    window->favouritesTree()->selectNode(TreeNode::uncategorised());
    window->favouritesTree()->mouseButtonReleased(Qt::LeftButton);
    EXPECT_TRUE(listed().isEmpty());  // re-clicking 未分類 does not reload

    window->favouritesTree()->selectNode(TreeNode::favouriteNamed("Games"));
    window->favouritesTree()->mouseButtonReleased(Qt::RightButton);  // only the left button switches
    EXPECT_EQ(window->listShown(), TreeNode::uncategorised());
    window->favouritesTree()->mouseButtonReleased(Qt::LeftButton);
    // The left release on Games switches the view and lists a/a.
    EXPECT_EQ(listed(), QStringList{at("a/a")});
    EXPECT_EQ(window->listShown(), TreeNode::favouriteNamed("Games"));

    window->favouritesTree()->selectNode(TreeNode::root());
    window->favouritesTree()->mouseButtonReleased(Qt::LeftButton);  // the root keeps what is shown
    EXPECT_EQ(window->listShown(), TreeNode::favouriteNamed("Games"));
    EXPECT_EQ(listed(), QStringList{at("a/a")});

    // Leaving a favourite for uncategorised rescans the disk, which is why late/late now appears.
    window->showUncategorised();
    EXPECT_EQ(listed(), QStringList{at("late/late")});  // coming from a favourite reloads

    // Re-clicking the favourite shown reads it afresh.
    window->showFavourite("Games");
    // The store gains late.pex behind the window's back; the list shows it only after Games is
    // clicked again.
    favourites().addApp("Games", at("late/late.pex"));
    window->favouritesTree()->selectNode(TreeNode::favouriteNamed("Games"));
    window->favouritesTree()->mouseButtonReleased(Qt::LeftButton);
    EXPECT_EQ(listed(), (QStringList{at("a/a"), at("late/late")}));
}

// 削除 is offered from the start, then while the list the tree shows holds
// an app: chosen or not, its files on the device or not.
TEST_F(Journey, RemoveButtonFollowsTheListShown)
{
    // Starts the device emulator so the remove button runs against a device.
    ASSERT_TRUE(emu.start());
    pex("a/a.pex", "a");
    pex("b/b.pex", "b");
    pex("c/c.pex", "c");
    // putRaw returns 0 on success. It places an a.pex with different contents on the device, which
    // gives a/a a file there while b/b has none.
    ASSERT_EQ(putRaw("a.pex", "another a"), 0);
    favourites().addApp("One", at("c/c.pex"));
    favourites().setNames({"Empty", "One"});
    // The button is taken before openWindow(), so its state can be checked before anything is
    // listed.
    QPushButton* remove = window->detailsPanel()->uninstallButton();
    EXPECT_TRUE(remove->isEnabled());  // before anything is listed
    openWindow();
    EXPECT_TRUE(remove->isEnabled());
    struct Step {
        const char* what;
        std::function<void()> act;
        bool enabled;
    } steps[] = {
        {"an app none of whose files is on the device", [&] { mouseClickApp(at("b/b")); }, true},
        {"an app with a file on the device", [&] { mouseClickApp(at("a/a")); }, true},
        {"a favourite without apps", [&] { mouseClickNode(TreeNode::favouriteNamed("Empty")); }, false},
        {"the root, the empty favourite still shown", [&] { mouseClickNode(TreeNode::root()); }, false},
        {"a favourite with an app, none chosen", [&] { mouseClickNode(TreeNode::favouriteNamed("One")); }, true},
        {"the root, that favourite still shown", [&] { mouseClickNode(TreeNode::root()); }, true},
        {"the uncategorised apps", [&] { mouseClickNode(TreeNode::uncategorised()); }, true},
    };
    // The steps run in sequence and each builds on the last: the root steps depend on the
    // favourite picked just before them still being shown.
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(remove->isEnabled(), step.enabled) << step.what;
    }
    EXPECT_TRUE(ui.shown.empty());
}

// Every file of the set is asked of the device; one it does not hold shows
// nothing. The question names the files the device holds, or that it holds none.
TEST_F(Journey, RemovingFilesTheDeviceDoesNotHoldShowsNothing)
{
    ASSERT_TRUE(emu.start());
    pex("g/g.pex", "g");
    // The .pfs file lists the app's set of files, separated by CRLF: g.pex and g.dat.
    text("g/g.dat", "data");
    text("g/g.pfs", "g.pex\r\ng.dat\r\n");
    // Only g.pex goes to the device. keep.pex belongs to no app and must survive every removal.
    ASSERT_EQ(putRaw("g.pex", "g"), 0);
    ASSERT_EQ(putRaw("keep.pex", "k"), 0);
    openWindow();
    mouseClickApp(at("g/g"));
    QPushButton* remove = window->detailsPanel()->uninstallButton();
    // The first round removes g.pex and names it in the question. The second round finds nothing
    // of g on the device, yet still asks and leaves keep.pex alone.
    struct Round {
        QString detail;
        QStringList after;
    } rounds[] = {
        {QStringLiteral("「g」: 1 個のファイル（g.pex）"), {"keep.pex"}},
        {QStringLiteral("「g」: P/ECEにはこのアプリのファイルがありません"), {"keep.pex"}},
    };
    for (const Round& round : rounds) {
        // Messages are cleared and a Yes is queued each round, so ui.shown holds only that round's
        // question.
        ui.shown.clear();
        ui.answers.push_back(MsgAnswer::Yes);
        QTest::mouseClick(remove, Qt::LeftButton);
        ASSERT_EQ(ui.shown.size(), 1u) << ui.shownTexts().join('|').toStdString();  // the question alone
        EXPECT_EQ(ui.shown[0].title, QStringLiteral("簡易アンインストール"));
        EXPECT_EQ(ui.shown[0].detail, round.detail);
        EXPECT_EQ(deviceNames(), round.after);
        // The device panel's file list must agree with what the device now holds.
        EXPECT_EQ(window->devicePanel()->deviceFileList()->topLevelItemCount(), round.after.size());
        EXPECT_TRUE(remove->isEnabled());
    }

    // Without a device: the app is named; yes tries, and the panel shows 未接続.
    emu.kill();
    ui.shown.clear();
    ui.answers.push_back(MsgAnswer::Yes);
    // Refresh is clicked after the emulator stops so the panel notices the device is gone before
    // removing.
    QTest::mouseClick(window->devicePanel()->refreshButton(), Qt::LeftButton);
    QTest::mouseClick(remove, Qt::LeftButton);
    ASSERT_EQ(ui.shown.size(), 1u) << ui.shownTexts().join('|').toStdString();
    // Without a device, the question names only the app and lists no files.
    EXPECT_EQ(ui.shown[0].detail, QStringLiteral("「g」"));
    EXPECT_EQ(window->devicePanel()->freeSpaceLabel()->text(), QStringLiteral("未接続"));
}

TEST_F(Journey, PopupMenuEnablingRules)
{
    favourites().setNames({"Empty", "Full"});
    pex("f/f.pex", "f");
    favourites().addApp("Full", at("f/f.pex"));
    openWindow();
    struct Case {
        TreeNode node;
        bool toFavourite;
        bool fromFavourite;
    } cases[] = {{TreeNode::uncategorised(), true, false},
                 {TreeNode::favouriteNamed("Empty"), false, false},
                 {TreeNode::favouriteNamed("Full"), false, true}};
    for (const Case& c : cases) {
        // Each case shows its node's list and then opens the pop-up menu, which sets the actions'
        // enabled states.
        window->showList(c.node);
        window->showAppListMenu(QPoint());
        // The favourite name serves only as a label on failure output.
        const std::string what = c.node.favourite.toStdString();
        EXPECT_TRUE(window->appListMenu()->openFolderAction()->isEnabled()) << what;
        EXPECT_EQ(window->appListMenu()->fileIntoFavouriteAction()->isEnabled(), c.toFavourite) << what;
        EXPECT_EQ(window->appListMenu()->removeFromFavouriteAction()->isEnabled(), c.fromFavourite) << what;
    }
    // Commands on an empty list do nothing.
    window->showFavourite("Empty");
    window->appListMenu()->openFolderAction()->trigger();
    window->appListMenu()->fileIntoFavouriteAction()->trigger();
    // ui.opened staying empty shows that no folder was opened.
    EXPECT_TRUE(ui.opened.empty());
    // No dialog title shows that the chooser was never opened for the empty list.
    EXPECT_TRUE(ui.dialogTitles.empty());
}

TEST_F(Journey, OpenTheAppsFolder)
{
    // The .mki file names the pex inside its [FILES] section, and the app key is the path without
    // its extension.
    text("deep/dir/app.mki", "[FILES]\r\nPEX=app.pex\r\n");
    pex("deep/dir/app.pex", "a");
    openWindow();
    window->appList()->selectApp(at("deep/dir/app"));
    window->appListMenu()->openFolderAction()->trigger();
    ASSERT_EQ(ui.opened.size(), 1u);
    // The folder opened is the app's own directory, normalised with cleanPath so it compares
    // equal.
    EXPECT_EQ(ui.opened[0], QUrl::fromLocalFile(QDir::cleanPath(at("deep/dir"))));
}

// The question in the chooser's title bar is read whole beside the bar's icon
// and buttons, with or without favourites; its controls stay within it.
TEST_F(Journey, TheChoosersTitleIsNotCut)
{
    // The chooser is checked twice, with no favourites and with two, because its layout differs
    // between the two cases.
    const QStringList lists[] = {{}, {"A", "B"}};
    for (const QStringList& names : lists) {
        FavouriteChooser chooser(names, "default", QStringLiteral("ブロックパズル"));
        chooser.show();
        EXPECT_EQ(chooser.windowTitle(), QStringLiteral("どこのお気に入りに登録しますか？"));
        // The title's pixel width plus the room reserved for the title bar's icon and buttons must
        // fit in the dialog's width. The list size labels any failure.
        EXPECT_LE(chooser.fontMetrics().horizontalAdvance(chooser.windowTitle()) + titleBarReserve(&chooser),
                  chooser.width())
            << names.size();
        // Only direct children that are visible are checked; hidden ones take up no space.
        for (QWidget* part : chooser.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (part->isVisible()) {
                EXPECT_TRUE(chooser.rect().contains(part->geometry())) << part->metaObject()->className();
            }
        }
        // The question is measured with word wrap inside its label's contents rect; its wrapped
        // height must fit that rect.
        const QRect question = chooser.fontMetrics().boundingRect(chooser.question()->contentsRect(), Qt::TextWordWrap,
                                                                  chooser.question()->text());
        EXPECT_LE(question.height(), chooser.question()->contentsRect().height());
    }
}

TEST_F(Journey, ChooserPreselectsTheFavouriteShownAndAsksTheWholeQuestion)
{
    favourites().setNames({"A", "B"});
    // Passing B as the favourite shown makes the chooser preselect B.
    FavouriteChooser shown(favourites().names(), "B", QStringLiteral("ブロックパズル"));
    EXPECT_EQ(shown.windowTitle(), QStringLiteral("どこのお気に入りに登録しますか？"));
    EXPECT_EQ(shown.question()->text(), QStringLiteral("「ブロックパズル」をどこのお気に入りに登録しますか？"));
    shown.show();
    // The whole question in sight, on as many lines as it takes.
    const QRect needed = shown.question()->fontMetrics().boundingRect(
        shown.question()->contentsRect(), Qt::TextWordWrap, shown.question()->text());
    EXPECT_LE(needed.height(), shown.question()->contentsRect().height());
    EXPECT_FALSE(shown.noFavouritesHint()->isVisible());
    // A new favourite is offered beside those there are, clear of their list; 未分類のまま is not.
    EXPECT_TRUE(shown.newFavouriteButton()->isVisible());
    EXPECT_EQ(shown.newFavouriteButton()->text(), QStringLiteral("新しいお気に入り..."));
    // The new-favourite button must not overlap the list or the Ok button, and must lie inside the
    // dialog.
    EXPECT_FALSE(shown.newFavouriteButton()->geometry().intersects(shown.favouriteList()->geometry()));
    EXPECT_FALSE(shown.newFavouriteButton()->geometry().intersects(shown.okButton()->geometry()));
    EXPECT_TRUE(shown.rect().contains(shown.newFavouriteButton()->geometry()));
    EXPECT_FALSE(shown.newFavouriteButton()->isDefault());
    EXPECT_FALSE(shown.uncategorisedButton()->isVisible());
    EXPECT_EQ(shown.favouriteList()->count(), 2);
    ASSERT_NE(shown.favouriteList()->currentItem(), nullptr);
    EXPECT_EQ(shown.favouriteList()->currentItem()->text(), "B");
    EXPECT_TRUE(shown.okButton()->isEnabled());
    shown.okButton()->click();
    // Since B was preselected, Ok is enabled and clicking it accepts with B.
    EXPECT_EQ(shown.chosen(), "B");

    // With no favourites it offers to make one, or to leave the app uncategorised.
    FavouriteChooser none({}, "default", "a");
    none.show();
    EXPECT_TRUE(none.noFavouritesHint()->isVisible());
    EXPECT_TRUE(none.newFavouriteButton()->isVisible());
    EXPECT_TRUE(none.uncategorisedButton()->isVisible());
    EXPECT_EQ(none.newFavouriteButton()->text(), QStringLiteral("新しいお気に入り..."));
    EXPECT_EQ(none.uncategorisedButton()->text(), QStringLiteral("未分類のまま"));
    EXPECT_TRUE(none.newFavouriteButton()->isDefault());
    EXPECT_FALSE(none.okButton()->isEnabled());
    // Ok starts disabled, so this click does nothing: the dialog is not accepted and chosen()
    // stays false.
    none.okButton()->click();
    EXPECT_NE(none.result(), QDialog::Accepted);
    EXPECT_FALSE(none.chosen());
}

TEST_F(Journey, ListFollowsARenamedOrRemovedFavourite)
{
    pex("a/a.pex", "a");
    pex("b/b.pex", "b");
    favourites().addApp("Old", at("a/a.pex"));
    favourites().setNames({"Old"});
    openWindow();
    window->showFavourite("Old");
    ASSERT_EQ(listed(), QStringList{at("a/a")});

    // The order matters. The store is renamed, the names are saved, the tree is rebuilt, and then
    // favouritesEdited receives the old-to-new map so the shown list can follow the rename.
    favourites().rename("Old", "New");
    favourites().setNames({"New"});
    window->rebuildTree();
    window->favouritesEdited({{"Old", "New"}});
    EXPECT_EQ(window->listShown(), TreeNode::favouriteNamed("New"));
    EXPECT_EQ(window->favouritesTree()->currentNode(), TreeNode::favouriteNamed("New"));
    EXPECT_EQ(listed(), QStringList{at("a/a")});

    favourites().remove("New");
    favourites().setNames({});
    window->rebuildTree();
    // An empty map and a vanished favourite send the view back to uncategorised, where both apps
    // reappear.
    window->favouritesEdited({});
    EXPECT_EQ(window->listShown(), TreeNode::uncategorised());
    EXPECT_EQ(window->favouritesTree()->currentNode(), TreeNode::uncategorised());
    EXPECT_EQ(listed(), (QStringList{at("a/a"), at("b/b")}));
}

TEST_F(Journey, EditMenuRebuildsTheTree)
{
    favourites().setNames({"One"});
    openWindow();
    // The names change behind the open window, and triggering the edit menu is enough for the tree
    // to pick up Two.
    favourites().setNames({"One", "Two"});
    window->menus().editFavourites->trigger();
    EXPECT_EQ(window->favouritesTree()->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(window->listShown(), TreeNode::uncategorised());
}

TEST_F(Journey, FavouriteHoldingOneAppTwice)
{
    ASSERT_TRUE(emu.start());
    pex("a/a.pex", "a");
    pex("b/b.pex", "b");
    // The settings file is written by hand: F holds a/a twice plus an entry whose file does not
    // exist.
    writeBytes(settings.iniPath, ("[Favorite]\r\nN=1\r\n1=F\r\n[F]\r\nN=3\r\n1=" + at("a/a.pex") + "\r\n2=" +
                         at("gone/gone.pex") + "\r\n3=" + at("a/a.pex") + "\r\n")
                            .toUtf8());
    // The ini cache is cleared so the hand-written bytes are read, not a stale copy.
    clearIniCache();
    openWindow();
    // Only b/b is uncategorised, since F still files a/a.
    EXPECT_EQ(listed(), QStringList{at("b/b")});
    window->showFavourite("F");
    EXPECT_EQ(listed(), QStringList{at("a/a")});  // once, and without the entry whose files are gone
    window->appList()->selectApp(at("a/a"));
    window->showAppDetails(at("a/a"));
    // The app is sent to the device and then uninstalled with Yes, which must leave the device
    // empty.
    window->detailsPanel()->sendButton()->click();
    ui.answers.push_back(MsgAnswer::Yes);
    window->detailsPanel()->uninstallButton()->click();
    EXPECT_TRUE(deviceNames().isEmpty());
    ui.answers.push_back(MsgAnswer::Yes);
    window->appListMenu()->removeFromFavouriteAction()->trigger();
    // Removing a/a drops both of its entries; the entry for the missing file stays in the store.
    EXPECT_EQ(favourites().installFiles("F"), QStringList{at("gone/gone.pex")});
    EXPECT_TRUE(listed().isEmpty());
}

TEST_F(Journey, MouseOnTheTreeAndTheListReachesTheHandlers)
{
    pex("a/a.pex", "a");
    favourites().addApp("Games", at("a/a.pex"));
    favourites().setNames({"Games"});
    pex("b/b.pex", "b");
    openWindow();
    // The window must be shown so that items have real on-screen rectangles for mouse clicks.
    window->show();
    // Child 0 of the root item is Games, the only favourite.
    QTreeWidgetItem* games = window->favouritesTree()->topLevelItem(0)->child(0);
    QRect rect = window->favouritesTree()->visualItemRect(games);
    QTest::mouseClick(window->favouritesTree()->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(window->listShown(), TreeNode::favouriteNamed("Games"));
    EXPECT_EQ(listed(), QStringList{at("a/a")});

    // Row 0 is a/a, the only app in Games.
    QRect item = window->appList()->visualRect(window->appList()->model()->index(0, 0));
    QTest::mouseClick(window->appList()->viewport(), Qt::LeftButton, {}, item.center());
    EXPECT_EQ(window->appList()->selectedKey(), at("a/a"));
    EXPECT_EQ(detail(0), "a");
}

TEST_F(Journey, ChooserOkFollowsTheKeyboardNotTheFocus)
{
    FavouriteChooser chooser({"A", "B"}, "default", "a");
    chooser.show();
    chooser.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&chooser));
    // Tab moves focus from Cancel onto the list, giving it focus without selecting an item.
    chooser.cancelButton()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), chooser.favouriteList());
    // Focus alone: nothing chosen, and Enter files nothing.
    EXPECT_FALSE(chooser.okButton()->isEnabled());
    // Return with focus but no selection must not accept the dialog.
    QTest::keyClick(chooser.favouriteList(), Qt::Key_Return);
    EXPECT_NE(chooser.result(), QDialog::Accepted);
    EXPECT_FALSE(chooser.chosen());

    // Down selects an item, which enables Ok, and then Return accepts with that item's text.
    QTest::keyClick(chooser.favouriteList(), Qt::Key_Down);
    ASSERT_EQ(chooser.favouriteList()->selectedItems().size(), 1);
    EXPECT_TRUE(chooser.okButton()->isEnabled());
    QTest::keyClick(chooser.favouriteList(), Qt::Key_Return);
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
    EXPECT_EQ(chooser.chosen(), chooser.favouriteList()->selectedItems().first()->text());
}

TEST_F(Journey, FavouritesNamedLikeTheFixedNodesAreFavouritesToo)
{
    pex("a/a.pex", "a");
    pex("b/b.pex", "b");
    // The favourites reuse the names default and root, and must still be treated as ordinary
    // favourites distinct from the fixed tree nodes.
    favourites().addApp("default", at("a/a.pex"));
    favourites().addApp("root", at("b/b.pex"));
    favourites().setNames({"default", "root"});
    openWindow();
    EXPECT_TRUE(listed().isEmpty());  // both apps are filed
    ASSERT_TRUE(window->favouritesTree()->selectNode(TreeNode::favouriteNamed("default")));
    window->favouritesTree()->mouseButtonReleased(Qt::LeftButton);
    EXPECT_EQ(window->listShown(), TreeNode::favouriteNamed("default"));
    EXPECT_EQ(listed(), QStringList{at("a/a")});
    ASSERT_TRUE(window->favouritesTree()->selectNode(TreeNode::favouriteNamed("root")));
    window->favouritesTree()->mouseButtonReleased(Qt::LeftButton);
    EXPECT_EQ(listed(), QStringList{at("b/b")});
    window->favouritesTree()->selectNode(TreeNode::uncategorised());
    window->favouritesTree()->mouseButtonReleased(Qt::LeftButton);
    EXPECT_EQ(window->listShown(), TreeNode::uncategorised());
    EXPECT_TRUE(listed().isEmpty());
}

TEST_F(Journey, EditorThroughTheMenuKeepsEveryFavouritesApps)
{
    pex("a/a.pex", "a");
    pex("b/b.pex", "b");
    favourites().addApp("Games", at("a/a.pex"));
    favourites().addApp("Tools", at("b/b.pex"));
    favourites().setNames({"Games", "Tools"});
    openWindow();
    window->showFavourite("Games");
    ui.dialogs.push_back([](QDialog& dialog) {
        auto& editor = static_cast<FavouritesEditor&>(dialog);
        // Row 0 (Games) is renamed to Play through replace, then moved below Tools, then the edit
        // is confirmed.
        editor.nameList()->setCurrentRow(0);
        editor.nameEdit()->setText("Play");
        editor.replaceButton()->click();
        editor.downButton()->click();
        editor.okButton()->click();
        return dialog.result();
    });
    window->menus().editFavourites->trigger();
    EXPECT_EQ(ui.dialogTitles.back(), QStringLiteral("お気に入り編集"));
    QTreeWidgetItem* root = window->favouritesTree()->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->text(0), "Tools");
    EXPECT_EQ(root->child(1)->text(0), "Play");
    // The shown list follows Games under its new name Play, and the tree's current node goes with
    // it.
    EXPECT_EQ(window->listShown(), TreeNode::favouriteNamed("Play"));
    EXPECT_EQ(window->favouritesTree()->currentNode(), TreeNode::favouriteNamed("Play"));
    EXPECT_EQ(listed(), QStringList{at("a/a")});
    window->showFavourite("Tools");
    EXPECT_EQ(listed(), QStringList{at("b/b")});
}

TEST_F(Journey, KeyboardReachesWhatTheMouseDoes)
{
    pex("a/a.pex", "a");
    favourites().addApp("Games", at("a/a.pex"));
    favourites().setNames({"Games"});
    pex("b/b.pex", "b");
    ASSERT_TRUE(emu.start());
    openWindow();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    // The tree follows the arrow keys.
    FavouritesTree* tree = window->favouritesTree();
    tree->setFocus();
    // The tree starts on uncategorised. Up moves to Games and Down moves back, each arrow key
    // switching the shown list.
    QTest::keyClick(tree, Qt::Key_Up);
    EXPECT_EQ(window->listShown(), TreeNode::favouriteNamed("Games"));
    EXPECT_EQ(listed(), QStringList{at("a/a")});
    QTest::keyClick(tree, Qt::Key_Down);
    EXPECT_EQ(window->listShown(), TreeNode::uncategorised());
    EXPECT_EQ(listed(), QStringList{at("b/b")});

    // Enter and Space act on the current app as a click does.
    AppListView* list = window->appList();
    list->setFocus();
    // The spy counts appClicked emissions, one for each key press below.
    QSignalSpy clicks(list, &AppListView::appClicked);
    list->setCurrentIndex(list->model()->index(0, 0));
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
        QTest::keyClick(list, key);
    ASSERT_EQ(clicks.size(), 3);
    // The first emission carries the current app's key, b/b.
    EXPECT_EQ(clicks[0][0].toString(), at("b/b"));
    EXPECT_EQ(detail(0), "b");
    EXPECT_TRUE(window->detailsPanel()->sendButton()->isEnabled());

    // The menu key and Shift+F10 open the list's pop-up at the current app.
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(1, 1), list->mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(list, &menuKey);
    EXPECT_TRUE(window->appListMenu()->isVisible());
    window->appListMenu()->hide();
    QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(window->appListMenu()->isVisible());
    window->appListMenu()->hide();

    // F5 reads the device again; Ctrl+Q ends the program. (The offscreen
    // platform leaves the closed menu active: the window takes it back.)
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // A new file is written to the device through the link so that F5's re-read has something new
    // to show.
    writeBytes(dirWithSeparator(program) + "new.pex", "n");
    ASSERT_TRUE(link.writeFile(dirWithSeparator(program) + "new.pex").isDone());
    QTest::keyClick(window.get(), Qt::Key_F5);  // a button's shortcut clicks it a moment later
    // Up to 3000 ms are allowed for the delayed shortcut click and the device re-read to list the
    // one file.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->devicePanel()->deviceFileList()->topLevelItemCount() == 1; }, 3000));
    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    // Ctrl+Q closes the window, leaving it no longer visible.
    EXPECT_FALSE(window->isVisible());
}


// Another window or program changing the settings file: the tree follows,
// keeping what it shows.
TEST_F(Journey, TheTreeFollowsTheSettingsFileChangedElsewhere)
{
    pex("a/a.pex", "a");
    favourites().setNames({"Games", "Tools"});
    openWindow();
    window->show();
    window->showFavourite("Tools");
    QTreeWidgetItem* root = window->favouritesTree()->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 2);
    // A second store on the same ini path plays the part of another window or program.
    FavouritesStore elsewhere(favourites().iniPath());
    ASSERT_TRUE(elsewhere.setNames({"Games", "Tools", "BBB"}));
    // The window reacts to the file change on its own, so the test polls for up to 5000 ms.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->favouritesTree()->topLevelItem(0)->childCount() == 3; }, 5000));
    root = window->favouritesTree()->topLevelItem(0);
    EXPECT_EQ(root->child(2)->text(0), "BBB");
    EXPECT_FALSE(window->favouritesTree()->visualItemRect(root->child(2)).isEmpty());  // drawn, not only held
    // The shown favourite survives the rebuild.
    EXPECT_EQ(window->listShown(), TreeNode::favouriteNamed("Tools"));
}

// A favourite removed elsewhere while the chooser was open takes nothing:
// no section appears that no list names, and the tree follows the file.
TEST_F(Journey, FilingIntoAFavouriteRemovedElsewhereFilesNothing)
{
    pex("a/a.pex", "a");
    favourites().setNames({"Games", "Tools"});
    openWindow();
    ASSERT_TRUE(window->appList()->selectApp(at("a/a")));
    // The driver changes the file while the chooser is open: it removes Tools and then answers
    // Tools through choose().
    ui.dialogs.push_back([this](QDialog& dialog) {
        FavouritesStore elsewhere(favourites().iniPath());
        elsewhere.remove("Tools");
        elsewhere.setNames({"Games"});
        return choose("Tools")(dialog);
    });
    window->appListMenu()->fileIntoFavouriteAction()->trigger();
    ASSERT_EQ(ui.shownTexts().size(), 1);
    // The one message names Tools as removed elsewhere.
    EXPECT_TRUE(ui.shownTexts()[0].contains(QStringLiteral("お気に入り「Tools」は他のウィンドウかプログラムで削除されたため")));
    EXPECT_TRUE(favourites().installFiles("Tools").isEmpty());
    // Reading N with the default none proves that no Tools section was written back.
    EXPECT_EQ(readIni("Tools", "N", "none", favourites().iniPath()), "none");
    // The tree now shows only Games, matching the file.
    EXPECT_EQ(window->favouritesTree()->topLevelItem(0)->childCount(), 1);
}
