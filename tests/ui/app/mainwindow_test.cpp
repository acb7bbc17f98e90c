/*
 * Tests drive MainWindow, built from the fixture's Settings, through its layout, captions, menus
 * and shortcuts, settings and favourites handling, screen-reader names and help dialogs. Each test
 * builds its own window from `settings`, which SetUp points at the fixture's two ini files. Tests
 * that need apps write .pex images into a temporary base directory and call populate() before
 * checking. Dialogs and message boxes are answered through the fixture's `ui` object: a handler
 * pushed onto ui.dialogs is given the dialog a command opens, while ui.shown and ui.opened record
 * the boxes shown and the locations handed to the shell.
 */
#include "appfixture.h"
#include "common/programversion.h"
#include "favorites/favouritesstore.h"
#include "library/applistmodel.h"
#include "pexwriter.h"
#include "ui/app/helpwindows.h"
#include "ui/app/mainwindow.h"
#include "ui/app/settingsdialog.h"
#include "ui/app/startup.h"
#include "ui/backup/backupdialog.h"
#include "ui/device/clocksetter.h"
#include "ui/device/devicepanel.h"
#include "ui/favorites/applistmenu.h"
#include "ui/favorites/favouritechooser.h"
#include "ui/favorites/favouriteseditor.h"
#include "ui/favorites/favouritestree.h"
#include "ui/library/applistview.h"
#include "ui/library/detailspanel.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextBrowser>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStyleOptionFrame>
#include <QGroupBox>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>

namespace {

// AppFixture plus a Settings value whose ini paths point into the fixture, so whatever a window
// reads or writes stays there; each test may change fields before it constructs its MainWindow.
class Window : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // Placement written on exit lands in this file, which ExitSavesThePlacement reads back key
        // by key.
        settings.iniPath = mokurenIni();
        settings.installRecordPath = piecektzIni();
    }
    // Passed to every MainWindow a test builds; tests set baseDir, pieceDir and defaultIconPath
    // here before construction, because the window takes them when it is built.
    Settings settings;
};

// Header captions in column order, so a whole header compares against one QStringList.
QStringList headers(QTreeWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->columnCount(); ++i)
        out << list->headerItem()->text(i);
    return out;
}

// Flattens a menu to its texts, with separators as "-", so a menu compares in one check; a submenu
// appears by its title, e.g. the view menu lists "並べ替え" between its commands.
QStringList captions(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// Where a control sits in the window's client area.
QRect placeIn(const QWidget* client, const QWidget* control)
{
    // mapTo from the control's origin gives its top-left in the client's coordinates however
    // deeply it is nested; e.g. the search field comes out at (168,0) with its own size 353x22.
    return QRect(control->mapTo(client, QPoint(0, 0)), control->size());
}

}  // namespace

TEST_F(Window, ControlsSitWhereTheyBelong)
{
    MainWindow window(settings);
    window.show();
    DetailsPanel* details = window.detailsPanel();
    DevicePanel* device = window.devicePanel();
    // The name goes into the failure message, so a wrong rectangle says which control moved.
    struct Place {
        const char* name;
        QWidget* widget;
        QRect rect;
    } places[] = {
        {"favourites tree", window.favouritesTree(), {0, 0, 161, 161}},
        {"search", window.searchField(), {168, 0, 353, 22}},  // above the list it filters
        {"app list", window.appList(), {168, 26, 353, 151}},
        {"device title", device->titleLabel(), {0, 168, 97, 25}},
        {"BIOS version", device->biosLabel(), {96, 175, 57, 17}},  // clear of the list's heading
        {"device files", device->deviceFileList(), {0, 192, 161, 193}},
        {"send", details->sendButton(), {168, 184, 67, 59}},
        {"uninstall", details->uninstallButton(), {168, 288, 65, 25}},
        {"readme", details->readmeButton(), {168, 328, 65, 25}},
        {"refresh", device->refreshButton(), {168, 360, 65, 25}},
        {"details", details->detailsList(), {240, 184, 281, 121}},
        {"tabs", details->tabFrame(), {240, 304, 281, 81}},
        {"tab text", details->tabText(), {248, 328, 265, 49}},
        {"status bar", window.statusStrip(), {0, 387, 524, 17}},
    };
    for (const Place& p : places)
        EXPECT_EQ(placeIn(window.centralWidget(), p.widget), p.rect) << p.name;
    // The rectangles add up to this size: the status bar at y 387 with height 17 ends at 404, and
    // it spans the full 524 width.
    EXPECT_EQ(window.centralWidget()->size(), QSize(524, 404));
    // Nothing covers the version: every line of it is the label's own.
    const QRect bios = placeIn(window.centralWidget(), device->biosLabel());
    // childAt returns the topmost widget under a point, so walking the label's centre column row
    // by row catches any sibling drawn over it; with the rect {96,175,57,17} the rows run from 175
    // to 191, one above the device file list at 192.
    for (int y = bios.top(); y <= bios.bottom(); ++y)
        EXPECT_EQ(window.centralWidget()->childAt(bios.center().x(), y), device->biosLabel()) << y;
}

TEST_F(Window, EveryButtonTakesItsOwnClicks)
{
    // The device panel reaches into the details column for its refresh button:
    // it must not cover the details panel's buttons.
    MainWindow window(settings);
    window.show();
    QWidget* client = window.centralWidget();
    const QWidget* buttons[] = {window.detailsPanel()->sendButton(), window.detailsPanel()->uninstallButton(),
                                window.detailsPanel()->readmeButton(), window.devicePanel()->refreshButton()};
    // childAt at the centre returns whichever widget is on top there; e.g. the send button
    // {168,184,67,59} has its centre at (201,213), and any panel raised over it would be returned
    // in its place.
    for (const QWidget* button : buttons) {
        QPoint centre = placeIn(client, button).center();
        EXPECT_EQ(client->childAt(centre), button) << centre.x() << "," << centre.y();
    }
}

TEST_F(Window, CaptionsAndInitialStates)
{
    // Never shown: these are the states straight after construction, before populate().
    MainWindow window(settings);
    DetailsPanel* details = window.detailsPanel();
    DevicePanel* device = window.devicePanel();
    QLabel* title = device->titleLabel();
    EXPECT_EQ(title->text(), "P/ECE");
    EXPECT_EQ(title->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
    EXPECT_EQ(title->font().pointSize(), 18);
    EXPECT_TRUE(title->font().bold());
    EXPECT_TRUE(title->font().italic());
    EXPECT_TRUE(title->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(device->biosLabel()->text(), "Ver0.00");
    EXPECT_TRUE(device->biosLabel()->alignment() & Qt::AlignRight);
    EXPECT_EQ(headers(device->deviceFileList()), (QStringList{QStringLiteral("ファイル名"), QStringLiteral("サイズ")}));
    EXPECT_EQ(device->deviceFileList()->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(headers(details->detailsList()), (QStringList{QStringLiteral("項目"), QStringLiteral("内容")}));
    EXPECT_EQ(window.appList()->viewMode(), QListView::IconMode);
    EXPECT_EQ(details->sendButton()->text(), QStringLiteral("転送"));
    EXPECT_FALSE(details->sendButton()->isEnabled());
    EXPECT_EQ(details->uninstallButton()->text(), QStringLiteral("削除"));
    EXPECT_TRUE(details->uninstallButton()->isEnabled());  // offered from the start
    EXPECT_EQ(details->readmeButton()->text(), "readme");
    EXPECT_FALSE(details->readmeButton()->isEnabled());
    EXPECT_EQ(device->refreshButton()->text(), QStringLiteral("←更新"));
    EXPECT_TRUE(details->tabText()->isReadOnly());
    // Before any population the window already points its list at the uncategorised node.
    EXPECT_EQ(window.listShown(), TreeNode::uncategorised());
}

TEST_F(Window, MenusCarryTheirCaptions)
{
    MainWindow window(settings);
    QStringList bar;
    // Top-level texts keep their "&" markers, so the access keys are checked as part of the
    // captions.
    for (QAction* a : window.menuBar()->actions())
        bar << a->text();
    // With access keys: Alt+F, Alt+V, Alt+T, Alt+S, Alt+H.
    EXPECT_EQ(bar, (QStringList{QStringLiteral("ファイル(&F)"), QStringLiteral("表示(&V)"), QStringLiteral("ツール(&T)"),
                                QStringLiteral("設定(&S)"), QStringLiteral("ヘルプ(&H)")}));
    // Menus holds pointers to the window's menus and actions, so tests can inspect or trigger them
    // directly.
    const MainWindow::Menus& menus = window.menus();
    // The order submenu shows up here by its title, while its own entries are checked separately
    // below.
    EXPECT_EQ(captions(menus.view), (QStringList{QStringLiteral("アプリを検索"), QStringLiteral("並べ替え"), "-",
                                                  QStringLiteral("P/ECEの一覧を更新")}));
    EXPECT_EQ(captions(menus.order), (QStringList{QStringLiteral("見つけた順"), QStringLiteral("タイトル順"),
                                                   QStringLiteral("ファイル名順"), QStringLiteral("サイズ順")}));
    // Every key the window answers to is shown beside its command.
    EXPECT_EQ(menus.findApp->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    EXPECT_EQ(menus.refreshDevice->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_EQ(menus.exit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_EQ(captions(menus.file), (QStringList{QStringLiteral("アプリの追加"), QStringLiteral("ライブラリを再読み込み"), "-",
                                                  QStringLiteral("終了")}));
    EXPECT_EQ(menus.reload->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    EXPECT_EQ(captions(menus.tools), (QStringList{QStringLiteral("全ファイル転送"), QStringLiteral("時刻設定"),
                                                   QStringLiteral("基準ディレクトリを開く"), "-",
                                                   QStringLiteral("ファイルをP/ECEへ送る..."),
                                                   QStringLiteral("PCへコピー...")}));
    EXPECT_EQ(captions(menus.settings), (QStringList{QStringLiteral("お気に入りの編集"), QStringLiteral("環境設定"), "-",
                                                      QStringLiteral("以前の場所から移す...")}));
    EXPECT_EQ(captions(menus.help), (QStringList{QStringLiteral("使い方"), QStringLiteral("バージョン情報")}));
    EXPECT_EQ(menus.usage->shortcut(), QKeySequence(Qt::Key_F1));
    // The app list's pop-up menu, reached through its own accessor rather than through Menus.
    EXPECT_EQ(captions(window.appListMenu()), (QStringList{QStringLiteral("保存ディレクトリを開く"),
                                                            QStringLiteral("お気に入りへ"),
                                                            QStringLiteral("お気に入りから削除"), "-",
                                                            QStringLiteral("転送")}));
}

TEST_F(Window, OpensAsDrawnAndItsListsGrowWithIt)
{
    MainWindow window(settings);
    window.show();
    QWidget* client = window.centralWidget();
    EXPECT_EQ(client->size(), QSize(524, 404));
    // Unequal bounds mean the window is resizable and not fixed at its drawn size.
    EXPECT_NE(window.minimumSize(), window.maximumSize());

    // Growing the window by 300x200 grows the client area by the same amount; the assert below
    // stops the test early if it did not, since every rectangle that follows assumes 824x604.
    window.resize(window.width() + 300, window.height() + 200);
    QCoreApplication::processEvents();
    ASSERT_EQ(client->size(), QSize(824, 604));
    DetailsPanel* details = window.detailsPanel();
    DevicePanel* device = window.devicePanel();
    // The search above the list, the two as tall as the list alone was.
    const int search = window.searchField()->sizeHint().height();
    EXPECT_EQ(placeIn(client, window.searchField()), QRect(268, 0, 553, search));
    EXPECT_EQ(placeIn(client, window.appList()), QRect(268, search + 4, 553, 277 - search - 4));
    // The left column takes 100 of the extra 300 pixels (161 to 261 wide, app list moving from x
    // 168 to 268), and the details column takes the remaining 200 (281 to 481 wide).
    EXPECT_EQ(placeIn(client, window.favouritesTree()), QRect(0, 0, 261, 261));
    EXPECT_EQ(placeIn(client, device->deviceFileList()), QRect(0, 292, 261, 293));
    EXPECT_EQ(placeIn(client, details->detailsList()), QRect(340, 284, 481, 171));
    EXPECT_EQ(placeIn(client, details->tabText()), QRect(348, 478, 465, 99));
    // The status bar keeps its 17-pixel height and stays on the bottom edge: 604 - 17 = 587.
    EXPECT_EQ(placeIn(client, window.statusStrip()), QRect(0, 587, 824, 17));
    // Every button still takes its own clicks, the refresh button beside the list.
    EXPECT_EQ(placeIn(client, device->refreshButton()), QRect(268, 560, 65, 25));
    for (const QWidget* button : std::initializer_list<const QWidget*>{
             details->sendButton(), details->uninstallButton(), details->readmeButton(), device->refreshButton()})
        EXPECT_EQ(client->childAt(placeIn(client, button).center()), button);

    // Asks for less than the minimum; the window must clamp at the minimum rather than shrink its
    // layout.
    window.resize(200, 150);
    QCoreApplication::processEvents();
    EXPECT_EQ(client->size(), QSize(524, 404));  // never smaller than drawn
}

TEST_F(Window, CaptionShowsTheVersion)
{
    MainWindow window(settings);
    // The title must carry the program's version text.
    window.setCaption(false);
    EXPECT_EQ(window.windowTitle(), "MOKUREN Ver 0.21");
}

TEST_F(Window, ExitSavesThePlacement)
{
    MainWindow window(settings);
    window.show();
    // Triggering Exit has to both close the window and write its placement before it goes.
    window.menus().exit->trigger();
    EXPECT_FALSE(window.isVisible());
    // Any key the save left out reads back as the default "absent" and fails with its name.
    for (const char* key : {"FLAGS", "SHOWCMD", "MINPX", "MINPY", "MAXPX", "MAXPY", "NPL", "NPT", "NPR", "NPB"})
        EXPECT_NE(readIni("WINDOW", key, "absent", settings.iniPath), "absent") << key;
}

TEST_F(Window, PlacementThatCannotBeSavedIsToldOnceNamingTheFile)
{
    // The "gone" folder is never created, so writing the placement must fail.
    settings.iniPath = dirWithSeparator(programDir) + "gone/MOKUREN.INI";
    MainWindow window(settings);
    window.show();
    // Closing starts the placement save that fails.
    window.close();
    // One box for the ten keys, naming the file the user can look at.
    EXPECT_EQ(ui.shownTexts(), QStringList{settings.iniPath + QStringLiteral("\r\nへの書き込みに失敗しました")});
}

TEST_F(Window, CloseWhileIdleLeavesTheClockIdle)
{
    MainWindow window(settings);
    window.show();
    window.close();
    // A close with nothing in progress must not start the clock setter or leave it mid-step.
    EXPECT_EQ(window.clockSetter()->state(), ClockSetter::State::Idle);
}

TEST_F(Window, OpenBaseDirectoryAsksTheShell)
{
    // baseDir keeps its trailing separator, while the URL handed to the shell is compared against
    // the path without one.
    settings.baseDir = dirWithSeparator(programDir);
    MainWindow window(settings);
    window.menus().openBaseDir->trigger();
    ASSERT_EQ(ui.opened.size(), 1u);
    EXPECT_EQ(ui.opened[0].toLocalFile(), QDir(programDir.path()).absolutePath());
    // Success shows no message box.
    EXPECT_TRUE(ui.shown.empty());
    // Nothing on the desktop opens folders: said, naming the folder.
    ui.desktopOpens = false;
    // Same command a second time, now with the fixture reporting that the desktop opened nothing.
    window.menus().openBaseDir->trigger();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown[0].text.startsWith(settings.baseDir));
}

TEST_F(Window, SettingsConfirmedTakeEffectEverywhere)
{
    QTemporaryDir base, piece;
    // An image without an icon of its own shows the device software's default icon.
    writeFile(dirWithSeparator(base) + "a/a.pex", makePex(PexFields{"new base", {}, 0}));
    // Every pixel is given the same value 3, which the icon check further down expects to read as
    // black.
    writeFile(defaultIconPathFor(dirWithSeparator(piece)), makeIconBlock([](int, int) { return 3; }));
    // The old folders do not exist, so the first population finds no apps, and the uninstall
    // button starts disabled.
    settings.baseDir = "/old/";
    settings.pieceDir = "/piece/";
    settings.defaultIconPath = defaultIconPathFor(settings.pieceDir);
    FavouritesStore(settings.iniPath).setNames({"Empty"});
    MainWindow window(settings);
    window.populate();
    // Showing the empty favourite leaves the list with no app, which is what disables uninstall
    // before the settings change.
    window.showFavourite("Empty");
    ASSERT_FALSE(window.detailsPanel()->uninstallButton()->isEnabled());
    // Changed behind the window's back: confirming settings must rebuild the tree from the store,
    // so two favourites appear afterwards.
    FavouritesStore(settings.iniPath).setNames({"Empty", "Later"});
    // Fills the dialog the way a user would: the base folder without a trailing separator, the
    // piece folder with one, then OK.
    ui.dialogs.push_back([&](QDialog& dialog) {
        auto& form = static_cast<SettingsDialog&>(dialog);
        form.baseDirEdit()->setText(base.path());
        form.pieceDirEdit()->setText(dirWithSeparator(piece));
        form.okButton()->click();
        return dialog.result();
    });
    window.menus().editSettings->trigger();
    // The base folder is stored with its separator added, whichever way it was typed.
    EXPECT_EQ(window.settings().baseDir, dirWithSeparator(base));
    EXPECT_EQ(window.settings().pieceDir, dirWithSeparator(piece));
    // The default icon path is recomputed from the new piece folder rather than kept from the old
    // one.
    EXPECT_EQ(window.settings().defaultIconPath, defaultIconPathFor(dirWithSeparator(piece)));
    EXPECT_EQ(window.listShown(), TreeNode::uncategorised());
    EXPECT_EQ(window.favouritesTree()->currentNode(), TreeNode::uncategorised());
    EXPECT_EQ(window.favouritesTree()->topLevelItem(0)->childCount(), 2);
    // Apps are keyed by path without the .pex extension: base/a/a.pex becomes base/a/a.
    EXPECT_EQ(window.appList()->apps().keys(), QStringList{dirWithSeparator(base) + "a/a"});
    EXPECT_TRUE(window.detailsPanel()->uninstallButton()->isEnabled());  // the new list holds an app
    QImage icon = window.library().icon(dirWithSeparator(base) + "a/a");
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(qGray(icon.pixel(5, 5)), 0);  // the new folder's default icon, all black
    // Only the settings dialog opened, so no error box came up while the change was applied.
    EXPECT_EQ(ui.dialogTitles.size(), 1u);
}

TEST_F(Window, SettingsCancelledChangeNothing)
{
    settings.baseDir = "/old/";
    settings.pieceDir = "/piece/";
    MainWindow window(settings);
    ui.dialogs.push_back([](QDialog& dialog) {
        static_cast<SettingsDialog&>(dialog).cancelButton()->click();
        return dialog.result();
    });
    window.menus().editSettings->trigger();
    EXPECT_EQ(window.settings().baseDir, "/old/");
    // Cancelling writes nothing, so the ini file the fixture points at is never created.
    EXPECT_FALSE(QFile::exists(mokurenIni()));
}

TEST_F(Window, ReportListsFitTheirColumnsWithoutScrolling)
{
    MainWindow window(settings);
    window.show();
    for (QTreeWidget* list : {window.devicePanel()->deviceFileList(), window.detailsPanel()->detailsList()}) {
        int total = 0;
        for (int c = 0; c < list->columnCount(); ++c)
            total += list->columnWidth(c);
        // One pixel of slack, so a rounding in the column widths does not count as overflow; the
        // window is shown so the viewports have real widths.
        EXPECT_LE(total, list->viewport()->width() + 1) << list->objectName().toStdString();
    }
}

TEST_F(Window, ShowsTreeAndUncategorisedApps)
{
    QTemporaryDir base;
    settings.baseDir = dirWithSeparator(base);
    // One app inside a subfolder that is made a favourite, and one loose in the base folder that
    // stays uncategorised.
    writeFile(settings.baseDir + "fav/f.pex", makePex("favourite", QByteArray()));
    writeFile(settings.baseDir + "free.pex", makePex("free", QByteArray()));
    FavouritesStore favourites(settings.iniPath);
    favourites.addApp(QStringLiteral("お気に入り1"), settings.baseDir + "fav/f.pex");
    // Sets the order of the names; the second favourite has no apps.
    favourites.setNames({QStringLiteral("お気に入り1"), "Second"});
    MainWindow window(settings);
    window.populate();
    FavouritesTree* tree = window.favouritesTree();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("お気に入り"));
    EXPECT_EQ(FavouritesTree::nodeOf(root), TreeNode::root());
    EXPECT_TRUE(root->isExpanded());
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->text(0), QStringLiteral("お気に入り1"));
    EXPECT_EQ(FavouritesTree::nodeOf(root->child(1)), TreeNode::favouriteNamed("Second"));
    EXPECT_EQ(tree->topLevelItem(1)->text(0), QStringLiteral("未分類"));
    EXPECT_EQ(FavouritesTree::nodeOf(tree->topLevelItem(1)), TreeNode::uncategorised());
    // Population selects the uncategorised node, so the app list starts out with apps that belong
    // to no favourite.
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(1));
    // The favourite's app is left out; only the uncategorised one is listed, keyed without its
    // extension.
    EXPECT_EQ(window.appList()->apps().keys(), QStringList{settings.baseDir + "free"});
    // The library still holds both apps, including the one only a favourite lists.
    EXPECT_EQ(window.library().size(), 2);
}

TEST_F(Window, DetailsResetGivesEightRowsAndTheFirstTab)
{
    MainWindow window(settings);
    DetailsPanel* details = window.detailsPanel();
    // Every piece that reset() must clear is dirtied first: tab, text, send state and icon.
    details->tabs()->setCurrentIndex(1);
    details->tabText()->setPlainText("old");
    details->sendButton()->setEnabled(true);
    details->sendButton()->setIcon(QIcon(QPixmap(8, 8)));
    details->reset();
    // The fifth row has an empty caption, as the list below shows.
    ASSERT_EQ(details->detailsList()->topLevelItemCount(), 8);
    const QStringList captions{QStringLiteral("アプリケーション名"), QStringLiteral("バージョン番号"),
                               QStringLiteral("対応BIOSバージョン"), QStringLiteral("全ファイルサイズ"), "",
                               QStringLiteral("製作者"), "URL", QStringLiteral("メールアドレス")};
    for (int i = 0; i < 8; ++i) {
        QTreeWidgetItem* row = details->detailsList()->topLevelItem(i);
        EXPECT_EQ(row->text(0), captions[i]) << i;
        EXPECT_EQ(row->text(1), "") << i;
    }
    EXPECT_EQ(details->tabs()->count(), 2);
    EXPECT_EQ(details->tabs()->tabText(0), QStringLiteral("コメント"));
    EXPECT_EQ(details->tabs()->tabText(1), QStringLiteral("転送ファイル"));
    EXPECT_EQ(details->currentTab(), 0);
    EXPECT_TRUE(details->tabText()->toPlainText().isEmpty());
    EXPECT_FALSE(details->sendButton()->isEnabled());
    EXPECT_TRUE(details->sendButton()->icon().isNull());
}

TEST_F(Window, FavouriteListedOverAndOverIsLoadedOnce)
{
    // 32,767 favourites that all read "Err", and an "Err" favourite of 32,767 entries.
    QTemporaryDir base;
    settings.baseDir = dirWithSeparator(base);
    // Both counts at the 16-bit signed maximum; the entries themselves are not written.
    writeBytes(settings.iniPath, "[Favorite]\r\nN=32767\r\n[Err]\r\nN=32767\r\n");
    MainWindow window(settings);
    window.populate();
    QTreeWidgetItem* root = window.favouritesTree()->topLevelItem(0);
    // Every duplicate name collapses into one child.
    ASSERT_EQ(root->childCount(), 1);
    EXPECT_EQ(root->child(0)->text(0), "Err");
    // No entry names a file, so nothing is loaded, however many times the favourite is listed.
    EXPECT_EQ(window.library().size(), 0);
    window.showFavourite("Err");
    EXPECT_EQ(window.appList()->apps().rowCount(), 0);
}

TEST_F(Window, NamesDifferingInCaseAreOneFavourite)
{
    FavouritesStore(settings.iniPath).setNames({"Games", "GAMES", "Tools"});
    MainWindow window(settings);
    // Only the tree is rebuilt; no library scan is needed for this check.
    window.rebuildTree();
    QTreeWidgetItem* root = window.favouritesTree()->topLevelItem(0);
    // "GAMES" matches "Games" ignoring case and is dropped; the first spelling and the order of
    // the rest are kept.
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->text(0), "Games");
    EXPECT_EQ(root->child(1)->text(0), "Tools");
}

TEST_F(Window, EveryListAndFieldHasANameForScreenReaders)
{
    MainWindow window(settings);
    FavouritesStore store(settings.iniPath);
    // The dialogs are built standalone and never shown; the check only looks at their widget
    // trees.
    SettingsDialog settingsDialog(settings);
    FavouriteChooser chooser({"A"}, "default", "a");
    FavouritesEditor editor(store);
    BackupDialog backup(settings);
    for (QWidget* top : std::initializer_list<QWidget*>{&window, &settingsDialog, &chooser, &editor, &backup}) {
        // What a screen reader says for a button contains the word on it.
        for (QAbstractButton* w : top->findChildren<QAbstractButton*>()) {
            // The spoken name must contain the button's visible text without its "&" access-key
            // marker, e.g. "&OK" must be heard as containing "OK".
            const QString said = QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
            EXPECT_TRUE(said.contains(QString(w->text()).remove('&'))) << said.toStdString();
        }
        QList<QWidget*> named;
        // Header views are item views too, but they belong to their list, which is named itself.
        for (QAbstractItemView* w : top->findChildren<QAbstractItemView*>())
            if (!qobject_cast<QHeaderView*>(w))
                named << w;
        for (QLineEdit* w : top->findChildren<QLineEdit*>())
            named << w;
        for (QPlainTextEdit* w : top->findChildren<QPlainTextEdit*>())
            named << w;
        // Tab lists and option groups say what they switch or hold.
        for (QTabBar* w : top->findChildren<QTabBar*>())
            named << w;
        for (QGroupBox* w : top->findChildren<QGroupBox*>())
            named << w;
        // Buttons with no text, or only an arrow or "..." on them, say nothing by their caption,
        // so they need an accessible name of their own.
        for (QAbstractButton* w : top->findChildren<QAbstractButton*>())
            if (w->text().isEmpty() || w->text() == QStringLiteral("△") || w->text() == QStringLiteral("▽") ||
                w->text() == "...")
                named << w;
        for (QWidget* w : named) {
            // Widgets inside menus and Qt's own children, whose object names start with "qt_", are
            // skipped.
            if (qobject_cast<QMenu*>(w->window()) || w->objectName().startsWith("qt_"))
                continue;  // Qt's own parts
            // The message names the window, class, object name and parent, so the unnamed widget
            // can be found.
            EXPECT_FALSE(w->accessibleName().isEmpty())
                << top->windowTitle().toStdString() << ": " << w->metaObject()->className() << " "
                << w->objectName().toStdString() << " in " << w->parentWidget()->metaObject()->className();
        }
    }
}

// The search is a part of the window, above the app list it filters, at
// every size: whole, its hint uncut, and heard by its name from the window down.
TEST_F(Window, SearchFieldSitsWholeAboveTheAppListAndIsHeardByName)
{
    MainWindow window(settings);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QLineEdit* field = window.searchField();
    // Resizes accumulate: the third step shrinks the grown window by 100, leaving it 200 wider
    // than drawn.
    for (const QSize grown : {QSize(0, 0), QSize(300, 200), QSize(-100, 0)}) {
        window.resize(window.size() + grown);
        QCoreApplication::processEvents();
        // Mapped to the window rather than the client, so the containment check covers the menu
        // bar area too.
        const QRect place(field->mapTo(&window, QPoint()), field->size());
        const QRect list(window.appList()->mapTo(&window, QPoint()), window.appList()->size());
        EXPECT_TRUE(field->isVisible());
        EXPECT_TRUE(window.rect().contains(place)) << grown.width();
        // The field ends at or above the list's top edge, so the two never overlap.
        EXPECT_LE(place.bottom(), list.top()) << grown.width();
        EXPECT_EQ(place.left(), list.left());
        EXPECT_EQ(place.width(), list.width());
        // The hint's text fits the field's text area.
        QStyleOptionFrame option;
        option.initFrom(field);
        option.rect = field->rect();
        option.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
        const QRect text = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
        // Four pixels are kept back for the text margins inside that area.
        EXPECT_LE(field->fontMetrics().horizontalAdvance(field->placeholderText()), text.width() - 4) << grown.width();
        EXPECT_GE(text.height(), field->fontMetrics().height());
    }
    EXPECT_EQ(field->placeholderText(), QStringLiteral("アプリを検索 (Ctrl+F)"));

    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(field);
    ASSERT_TRUE(heard);
    // The spoken name is the placeholder without its shortcut hint.
    EXPECT_EQ(heard->text(QAccessible::Name), QStringLiteral("アプリを検索"));
    EXPECT_EQ(heard->role(), QAccessible::EditableText);
    // From the window down, as a screen reader walks.
    std::function<bool(QAccessibleInterface*, int)> finds = [&](QAccessibleInterface* at, int depth) {
        if (!at || depth > 12)
            return false;
        if (at->object() == field)
            return true;
        for (int i = 0; i < at->childCount(); ++i)
            if (finds(at->child(i), depth + 1))
                return true;
        return false;
    };
    EXPECT_TRUE(finds(QAccessible::queryAccessibleInterface(&window), 0));
}

// A label showing a value is heard as that value, with its role as the
// description; the app list's pop-up menu is in the tree while it shows.
TEST_F(Window, ScreenReadersHearValuesAndFindThePopUpMenu)
{
    QTemporaryDir base;
    settings.baseDir = dirWithSeparator(base);
    writeFile(settings.baseDir + "a/a.pex", makePex("a", QByteArray()));
    MainWindow window(settings);
    window.setDeviceLink(DeviceLink(300));
    window.populate();
    window.show();
    window.activateWindow();
    // The window must be active so the key clicks below go to the focused widget.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    for (QLabel* label : {window.devicePanel()->biosLabel(), window.devicePanel()->freeSpaceLabel(),
                          window.detailsPanel()->checkStatus()}) {
        // Labels that are still empty get a sample text, so the name check compares against
        // something that is not empty.
        label->setText(label->text().isEmpty() ? QStringLiteral("！ファイルが不正です") : label->text());
        QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(label);
        EXPECT_EQ(heard->text(QAccessible::Name), label->text());
        EXPECT_FALSE(heard->text(QAccessible::Description).isEmpty()) << label->text().toStdString();
    }

    // Tab order runs tree, search, app list; each assert stops the test if focus went elsewhere.
    window.favouritesTree()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), window.searchField());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), window.appList());
    // Shift+F10 opens the pop-up menu from the keyboard.
    QTest::keyClick(window.appList(), Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(window.appListMenu()->isVisible());
    // From the application down, as a screen reader walks.
    std::function<bool(QAccessibleInterface*, int)> finds = [&](QAccessibleInterface* at, int depth) {
        if (!at || depth > 12)
            return false;
        if (at->text(QAccessible::Name) == QStringLiteral("お気に入りへ"))
            return true;
        for (int i = 0; i < at->childCount(); ++i)
            if (finds(at->child(i), depth + 1))
                return true;
        return false;
    };
    // The search starts from the application, since the pop-up is a top-level window of its own
    // and not under the main window.
    EXPECT_TRUE(finds(QAccessible::queryAccessibleInterface(qApp), 0));
    // Hidden before the window is destroyed at the end of the test.
    window.appListMenu()->hide();
}

// With the face the program sets (IPA's stand-in for the one the window was drawn for).
TEST_F(Window, TextsFitWithTheProgramsFont)
{
    // setUpFonts changes the font for the whole application, so the old one is restored at the end
    // so later tests do not inherit it.
    const QFont saved = QApplication::font();
    setUpFonts(*qApp);
    {
        MainWindow window(settings);
        window.populate();
        window.show();
        auto fits = [](const QWidget* w, const QString& text, int room) {
            return w->fontMetrics().horizontalAdvance(text) <= room;
        };
        QLabel* bios = window.devicePanel()->biosLabel();
        // Version strings of different widths must fit the label's contents area without clipping.
        for (const char* text : {"Ver0.00", "Ver1.20", "Ver2.55"})
            EXPECT_TRUE(fits(bios, text, bios->contentsRect().width())) << text;
        for (QTreeWidget* list : {window.devicePanel()->deviceFileList(), window.detailsPanel()->detailsList()}) {
            for (int c = 0; c < list->columnCount(); ++c) {
                const QString heading = list->headerItem()->text(c);
                // Eight pixels of a section are left for header padding and the sort indicator.
                EXPECT_TRUE(fits(list->header(), heading, list->header()->sectionSize(c) - 8)) << heading.toStdString();
            }
        }
        QTreeWidget* details = window.detailsPanel()->detailsList();
        ASSERT_EQ(details->topLevelItemCount(), 8);
        for (int r = 0; r < details->topLevelItemCount(); ++r) {
            const QString caption = details->topLevelItem(r)->text(0);
            EXPECT_TRUE(fits(details, caption, details->columnWidth(0) - 8)) << caption.toStdString();
        }
        // All eight rows in sight, no scrolling.
        EXPECT_EQ(details->verticalScrollBar()->maximum(), 0);
    }
    QApplication::setFont(saved);
}

// A library is listed in one change, and every item takes the same room:
// an icon over two lines of title.
TEST_F(Window, AppListFilledInOneChangeWithItemsOfOneSize)
{
    QTemporaryDir base;
    settings.baseDir = dirWithSeparator(base);
    writeFile(settings.baseDir + "a/a.pex", makePex("A", QByteArray()));
    writeFile(settings.baseDir + "b/b.pex", makePex(QStringLiteral("ミュージックプレイヤー"), QByteArray()));
    writeFile(settings.baseDir + "c/c.pex", makePex("Picture Viewer", QByteArray()));
    MainWindow window(settings);
    // Spies on the app model: population must reset it once rather than insert rows one by one.
    QSignalSpy inserted(&window.appList()->apps(), &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&window.appList()->apps(), &QAbstractItemModel::modelReset);
    window.populate();
    EXPECT_EQ(window.appList()->apps().rowCount(), 3);
    EXPECT_EQ(inserted.size(), 0);
    EXPECT_GE(reset.size(), 1);
    window.show();
    QCoreApplication::processEvents();
    AppListView* list = window.appList();
    const QSize first = list->visualRect(list->model()->index(0, 0)).size();
    // Titles from one letter up to a long Japanese one must all yield the same cell size.
    for (int row = 1; row < 3; ++row)
        EXPECT_EQ(list->visualRect(list->model()->index(row, 0)).size(), first) << row;
    // Room for a 32-pixel icon plus two lines of title in the list's font.
    EXPECT_GE(first.height(), 32 + 2 * list->fontMetrics().lineSpacing());
    EXPECT_LE(first.width(), list->gridSize().width());
}

// ヘルプ: バージョン情報 names the version, the libraries, the licence and where
// the settings and the library live, and opens the settings folder.
TEST_F(Window, AboutTellsTheVersionAndWhereThingsAre)
{
    MainWindow window(settings);
    QString about;
    bool opened = false;
    // The handler ignores any other dialog; reading the text and clicking the button must happen
    // here, while the dialog is still open.
    ui.dialogs.push_back([&](QDialog& dialog) {
        auto* shown = qobject_cast<AboutDialog*>(&dialog);
        if (!shown)
            return int(QDialog::Rejected);
        about = shown->text()->text();
        QTest::mouseClick(shown->openSettingsFolderButton(), Qt::LeftButton);
        // Records whether the click handed a location to the shell.
        opened = !ui.opened.empty();
        return int(QDialog::Accepted);
    });
    window.menus().about->trigger();
    EXPECT_TRUE(about.startsWith(QStringLiteral("MOKUREN Ver ") + versionNumberText())) << about.toStdString();
    EXPECT_TRUE(about.contains(QStringLiteral("Qt ") + QString::fromLatin1(qVersion())));
    EXPECT_TRUE(about.contains(QRegularExpression(QStringLiteral("libarchive \\d+\\.\\d+"))));
    EXPECT_TRUE(about.contains(QStringLiteral("ライセンス")));
    EXPECT_TRUE(about.contains(QDir::toNativeSeparators(settings.iniPath)));
    EXPECT_TRUE(about.contains(QDir::toNativeSeparators(settings.baseDir)));
    ASSERT_TRUE(opened);
    // The folder opened is the one that holds the settings ini.
    EXPECT_EQ(ui.opened.back().toLocalFile(), QFileInfo(settings.iniPath).absolutePath());
}

// 使い方, by F1 or from the ヘルプ menu, is the user's guide in Japanese, the
// same wherever the program lies (here nothing but the program is beside it):
// it names the window's parts and every command of the menus and lists.
TEST_F(Window, UsageIsAJapaneseGuideToTheWindowFromF1AndTheHelpMenu)
{
    MainWindow window(settings);
    window.show();
    // F1 only reaches the window once it is active, so the test waits for that first.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QString guide;
    QString title;
    // Reads the guide only from a UsageViewer; any other dialog leaves guide empty and the assert
    // fails.
    const auto readGuide = [&](QDialog& dialog) {
        if (auto* viewer = qobject_cast<UsageViewer*>(&dialog)) {
            guide = viewer->textView()->toPlainText();
            title = viewer->windowTitle();
        }
        return int(QDialog::Accepted);
    };
    const struct {
        const char* how;
        std::function<void()> open;
    } ways[] = {
        {"F1", [&] { QTest::keyClick(&window, Qt::Key_F1); }},
        {"ヘルプ menu",
         [&] {
             QMenuBar* bar = window.menuBar();
             // Clicks the ヘルプ title on the bar, then the 使い方 item inside the opened menu, as a
             // user would.
             QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(window.menus().help->menuAction()).center());
             QMenu* help = window.menus().help;
             ASSERT_TRUE(help->isVisible());
             QTest::mouseClick(help, Qt::LeftButton, {}, help->actionGeometry(window.menus().usage).center());
         }},
    };
    for (const auto& way : ways) {
        // Cleared each round, so text left over from the first way cannot pass the second.
        guide.clear();
        ui.dialogs.push_back(readGuide);
        way.open();
        EXPECT_TRUE(ui.shown.empty()) << way.how;
        ASSERT_FALSE(guide.isEmpty()) << way.how;
        EXPECT_EQ(title, QStringLiteral("使い方")) << way.how;
        // Japanese prose, not a developer's build notes.
        EXPECT_GT(guide.count(QRegularExpression(QStringLiteral("[\\x{3040}-\\x{309F}]"))), 500) << way.how;
        EXPECT_FALSE(guide.contains(QStringLiteral("cmake"), Qt::CaseInsensitive)) << way.how;
        for (const QString& part : {QStringLiteral("お気に入りのツリー"), QStringLiteral("アプリの一覧"),
                                    QStringLiteral("アプリの詳細"), QStringLiteral("P/ECE のパネル"),
                                    QStringLiteral("ステータスバー"), QStringLiteral("pece-emu"), QStringLiteral("pece ")})
            EXPECT_TRUE(guide.contains(part)) << way.how << ": " << part.toStdString();
    }
    // Each command the window offers, by the name it shows.
    QStringList commands;
    // Submenu entries are skipped because their commands are collected from the submenu itself;
    // separators have no text to look for.
    for (QMenu* menu : {window.menus().file, window.menus().view, window.menus().order, window.menus().tools,
                        window.menus().settings, window.menus().help})
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && !action->menu())
                commands << action->text();
    // Commands of the app list's pop-up, found as a child of the window.
    for (QAction* action : window.findChild<AppListMenu*>()->actions())
        if (!action->isSeparator())
            commands << action->text();
    // Device panel menus are taken whole; every action there counts as a command.
    for (QMenu* menu : window.devicePanel()->findChildren<QMenu*>())
        for (QAction* action : menu->actions())
            commands << action->text();
    commands << window.detailsPanel()->sendButton()->text() << window.detailsPanel()->uninstallButton()->text()
             << window.detailsPanel()->readmeButton()->text() << window.devicePanel()->refreshButton()->text();
    // A floor of 20, so an empty or broken collection cannot pass the loop below by having nothing
    // to check.
    ASSERT_GT(commands.size(), 20);
    for (const QString& command : commands)
        EXPECT_TRUE(guide.contains(command)) << command.toStdString();
}
