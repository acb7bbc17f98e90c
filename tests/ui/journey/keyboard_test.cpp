// What the keyboard and the mouse choose: focus alone never chooses an app;
// the details show exactly the app that 転送, 削除 and readme act on.
#include "journeyfixture.h"
#include "ui/device/devicepanel.h"
#include "ui/favorites/applistmenu.h"

#include <QApplication>
#include <QLabel>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

class Keyboard : public Journey {
protected:
    void showWindow() { showActiveWindow(); }
    // Tab from the favourites tree: the search above the list, then the list.
    void tabIntoTheAppList()
    {
        window->favouritesTree()->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), window->searchField());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), window->appList());
    }
    void press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }
    DetailsPanel* details() const { return window->detailsPanel(); }
};

}  // namespace

TEST_F(Keyboard, FocusChoosesNothingAndReturnSpaceAndArrowsChoose)
{
    ASSERT_TRUE(emu.start());
    pex("a/a.pex", "alone");
    pex("b/b.pex", "b");
    pex("c/c.pex", "c");
    favourites().addApp("One", at("a/a.pex"));
    favourites().setNames({"One"});
    ASSERT_TRUE(link.writeFile(at("b/b.pex")).isDone());  // 削除 has something to remove for b
    showWindow();
    ASSERT_EQ(listed(), (QStringList{at("b/b"), at("c/c")}));

    tabIntoTheAppList();
    EXPECT_TRUE(window->appList()->selectedKey().isEmpty());
    EXPECT_EQ(detail(0), "");
    EXPECT_FALSE(details()->sendButton()->isEnabled());
    EXPECT_TRUE(details()->uninstallButton()->isEnabled());  // the list holds apps

    press(Qt::Key_Space);
    EXPECT_EQ(window->appList()->selectedKey(), at("b/b"));
    EXPECT_EQ(detail(0), "b");
    EXPECT_TRUE(details()->sendButton()->isEnabled());
    EXPECT_TRUE(details()->uninstallButton()->isEnabled());
    press(Qt::Key_Right);
    EXPECT_EQ(detail(0), "c");

    // A favourite of one app: the arrow keys cannot reach it, Return can.
    window->favouritesTree()->setFocus();
    press(Qt::Key_Up);
    ASSERT_EQ(window->listShown(), TreeNode::favouriteNamed("One"));
    EXPECT_EQ(detail(0), "");
    EXPECT_TRUE(details()->uninstallButton()->isEnabled());  // it holds an app
    tabIntoTheAppList();
    EXPECT_EQ(detail(0), "");
    press(Qt::Key_Return);
    EXPECT_EQ(window->appList()->selectedKey(), at("a/a"));
    EXPECT_EQ(detail(0), "alone");
    EXPECT_TRUE(details()->sendButton()->isEnabled());

    // What the details show is what 転送 sends.
    QTest::mouseClick(details()->sendButton(), Qt::LeftButton);
    EXPECT_EQ(deviceNames(), (QStringList{"b.pex", "a.pex"}));
}

TEST_F(Keyboard, ButtonsThatCannotActAreDisabledAndFailuresAreTold)
{
    ASSERT_TRUE(emu.start());
    pex("r/r.pex", "r");
    text("r/readme.txt", "doc");
    text("r/r.mki", "[INSTALL]\r\nTITLE=r\r\nREADME=readme.txt\r\n[FILES]\r\nPEX=r.pex\r\nN=1\r\n");
    favourites().setNames({"Empty"});
    showWindow();

    // 削除 with no app chosen: asked, naming none; yes leaves the device alone.
    ASSERT_EQ(putRaw("r.pex", "r"), 0);
    ui.answers.push_back(MsgAnswer::Yes);
    QTest::mouseClick(details()->uninstallButton(), Qt::LeftButton);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].title, QStringLiteral("簡易アンインストール"));
    EXPECT_EQ(ui.shown[0].detail, "");
    EXPECT_EQ(deviceNames(), QStringList{"r.pex"});
    ui.shown.clear();

    tabIntoTheAppList();
    press(Qt::Key_Space);
    ASSERT_TRUE(details()->readmeButton()->isEnabled());
    // Nothing on this desktop opens a text file: the user is told, naming it.
    ui.desktopOpens = false;
    QTest::mouseClick(details()->readmeButton(), Qt::LeftButton);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown[0].text.contains("readme.txt"));
    EXPECT_TRUE(ui.shown[0].text.contains(QStringLiteral("開けませんでした")));

    // Another list: the readme of an app no longer shown cannot be opened.
    window->favouritesTree()->setFocus();
    press(Qt::Key_Up);
    ASSERT_EQ(window->listShown(), TreeNode::favouriteNamed("Empty"));
    EXPECT_FALSE(details()->readmeButton()->isEnabled());
    EXPECT_FALSE(details()->uninstallButton()->isEnabled());
}

// The keyboard reaches the pop-up menus: Shift+F10 on the device list opens
// its menu as the Menu key does, the keys of its commands shown beside them;
// 転送 in the app list's menu sends the app its checks passed for.
TEST_F(Keyboard, PopUpMenusByKeyboardShowTheirKeysAndOfferSend)
{
    ASSERT_TRUE(emu.start());
    ASSERT_EQ(putRaw("game.pex", "g"), 0);
    pex("a/a.pex", "a");
    showWindow();
    QTreeWidget* files = window->devicePanel()->deviceFileList();
    files->setFocus();
    files->setCurrentItem(files->topLevelItem(0));
    QTest::keyClick(files, Qt::Key_F10, Qt::ShiftModifier);
    QMenu* menu = window->devicePanel()->menu();
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 1000));
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->shortcut(), QKeySequence(Qt::Key_Delete));
    EXPECT_EQ(actions[1]->shortcut(), QKeySequence(Qt::Key_X));
    EXPECT_TRUE(actions[1]->isEnabled());  // game.pex is a program
    menu->hide();

    window->showAppListMenu(QPoint());
    EXPECT_FALSE(window->appListMenu()->sendAction()->isEnabled());  // no app chosen
    tabIntoTheAppList();
    press(Qt::Key_Space);
    window->showAppListMenu(QPoint());
    ASSERT_TRUE(window->appListMenu()->sendAction()->isEnabled());
    window->appListMenu()->sendAction()->trigger();
    EXPECT_EQ(deviceNames(), (QStringList{"game.pex", "a.pex"}));
}

// Ctrl+F reaches the search field; what is typed keeps only the apps whose
// title, file name or maker hold it (letter case and width aside); the status
// bar says how many of how many show; Esc brings them all back.
TEST_F(Keyboard, TypingInTheSearchFieldFiltersTheListAndEscClearsIt)
{
    pex("a/alpha.pex", "Alpha Game");
    pex("b/beta.pex", QStringLiteral("ガンマ"));
    pex("c/notes.pex", "Notes");
    text("m/maker.mki", "[INSTALL]\r\nTITLE=Tool\r\n[FILES]\r\nPEX=maker.pex\r\nN=1\r\n[CREATOR]\r\nNAME=ABC Soft\r\n");
    pex("m/maker.pex", "Tool");
    showWindow();
    ASSERT_EQ(listed().size(), 4);
    const auto shownTitles = [this] {
        QStringList titles;
        QAbstractItemModel* view = window->appList()->model();
        for (int row = 0; row < view->rowCount(); ++row)
            titles << view->index(row, 0).data().toString();
        titles.sort();
        return titles;
    };
    const auto search = [this](const QString& typed) {
        QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(QApplication::focusWidget(), window->searchField());
        // Keys for plain letters; what an input method commits for the rest.
        bool ascii = true;
        for (const QChar ch : typed)
            ascii = ascii && ch.unicode() < 0x80;
        if (ascii) {
            QTest::keyClicks(QApplication::focusWidget(), typed);
        } else {
            QInputMethodEvent committed;
            committed.setCommitString(typed);
            QApplication::sendEvent(QApplication::focusWidget(), &committed);
        }
    };
    struct Case {
        QString typed;
        QStringList shown;
    } cases[] = {
        {"game", {"Alpha Game"}},                          // the title, any case
        {QStringLiteral("ＮＯＴＥＳ"), {"Notes"}},            // full width
        {QStringLiteral("ｶﾞﾝ"), {QStringLiteral("ガンマ")}},  // half-width kana with its mark
        {"beta", {QStringLiteral("ガンマ")}},               // the file name
        {"abc soft", {"Tool"}},                            // the maker
        {"zzz", {}},
    };
    for (const Case& c : cases) {
        search(c.typed);
        EXPECT_EQ(shownTitles(), c.shown) << c.typed.toStdString();
        EXPECT_EQ(window->shownCountLabel()->text(), QStringLiteral("%1 / 4 件を表示").arg(c.shown.size()));
        EXPECT_TRUE(window->shownCountLabel()->isVisible());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_TRUE(window->searchField()->text().isEmpty());
        EXPECT_EQ(shownTitles().size(), 4);
        EXPECT_FALSE(window->shownCountLabel()->isVisible());
    }
    // A shown app is chosen and sent as ever: the key comes from the view's own row.
    search("notes");
    window->appList()->setFocus();
    press(Qt::Key_Space);
    EXPECT_EQ(window->appList()->selectedKey(), at("c/notes"));
    EXPECT_EQ(detail(0), "Notes");
}

// Where the keyboard is shows plainly: a frame in the selection colour inside
// the list that has the focus, and around the item it rests on; none in the other.
TEST_F(Keyboard, TheFocusFrameShowsInTheListThatHasTheFocus)
{
    ASSERT_TRUE(emu.start());
    ASSERT_EQ(putRaw("game.pex", "g"), 0);
    pex("a/a.pex", "a");
    showWindow();
    QTreeWidget* files = window->devicePanel()->deviceFileList();
    AppListView* apps = window->appList();
    const QColor frame = apps->palette().color(QPalette::Active, QPalette::Highlight);
    // Pixels of the frame colour along the view's left inner edge, and along the current item's top.
    const auto framed = [&](QAbstractItemView* view) {
        const QImage drawn = view->viewport()->grab().toImage();
        int edge = 0;
        for (int y = 4; y < drawn.height() - 4; ++y)
            edge += drawn.pixelColor(1, y) == frame;
        int item = 0;
        QRect current = view->visualRect(view->currentIndex());
        for (int column = 1; column < view->model()->columnCount(); ++column)
            current |= view->visualRect(view->currentIndex().siblingAtColumn(column));
        for (int x = current.left() + 2; current.isValid() && x < current.right() - 2; ++x)
            item += drawn.pixelColor(x, current.top() + 1) == frame;
        return std::pair{edge > drawn.height() / 2, item > 4};
    };

    tabIntoTheAppList();
    press(Qt::Key_Right);  // focus rests on an app without choosing it
    ASSERT_TRUE(apps->currentIndex().isValid());
    EXPECT_EQ(framed(apps), std::pair(true, true));
    EXPECT_EQ(framed(files).first, false);

    // A click on the device list takes the focus there, and the frames with it.
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualItemRect(files->topLevelItem(0)).center());
    ASSERT_EQ(QApplication::focusWidget(), files);
    EXPECT_EQ(framed(files), std::pair(true, true));
    EXPECT_EQ(framed(apps), std::pair(false, false));
}

// The search spans the whole library: typed in the field Tab reaches above the
// list, it finds an app wherever it is filed and says, below each hit and in
// its tooltip, the favourite or 未分類 it is filed under; kana, width and the
// long vowel's marks read as Japanese readers read them. Esc gives back the
// list shown, as it was.
TEST_F(Keyboard, TheSearchFindsAppsWhereverFiledAndSaysWhere)
{
    pex("a/shoot.pex", QStringLiteral("シューティングゲーム"));
    pex("b/clock.pex", QStringLiteral("とけい"));
    pex("c/puzzle.pex", QStringLiteral("ﾊﾟｽﾞﾙｹﾞｰﾑ"));
    pex("d/notes.pex", "Notes");
    FavouritesStore store = favourites();
    ASSERT_TRUE(store.setNames({QStringLiteral("ゲーム"), QStringLiteral("道具")}));
    ASSERT_TRUE(store.addApp(QStringLiteral("ゲーム"), at("a/shoot.pex")));
    ASSERT_TRUE(store.addApp(QStringLiteral("道具"), at("b/clock.pex")));
    clearIniCache();
    showWindow();
    mouseClickNode(TreeNode::favouriteNamed(QStringLiteral("道具")));
    ASSERT_EQ(listed(), QStringList{at("b/clock")});
    AppListView* view = window->appList();
    const int cellHeight = view->visualRect(view->model()->index(0, 0)).height();

    // Each drawn row: its title and where it is said to be filed, below it and in its tooltip.
    struct Hit {
        QString title;
        QString place;
        bool operator==(const Hit&) const = default;
    };
    const auto drawnHits = [view] {
        std::vector<Hit> hits;
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            const QModelIndex index = view->model()->index(row, 0);
            EXPECT_TRUE(view->viewport()->rect().intersects(view->visualRect(index)));
            const QString place = index.data(AppListModel::PlaceRole).toString();
            EXPECT_EQ(index.data(Qt::ToolTipRole).toString(), index.data().toString() + QStringLiteral("\n場所: ") + place);
            EXPECT_TRUE(index.data(Qt::AccessibleTextRole).toString().endsWith(QStringLiteral("場所: ") + place));
            hits.push_back({index.data().toString(), place});
        }
        return hits;
    };
    struct Case {
        QString typed;
        std::vector<Hit> shown;
    } cases[] = {
        {QStringLiteral("げーむ"),
         {{QStringLiteral("シューティングゲーム"), QStringLiteral("ゲーム")}, {QStringLiteral("ﾊﾟｽﾞﾙｹﾞｰﾑ"), QStringLiteral("未分類")}}},
        {QStringLiteral("ゲ―ム"),  // a dash for the long vowel
         {{QStringLiteral("シューティングゲーム"), QStringLiteral("ゲーム")}, {QStringLiteral("ﾊﾟｽﾞﾙｹﾞｰﾑ"), QStringLiteral("未分類")}}},
        {QStringLiteral("トケイ"), {{QStringLiteral("とけい"), QStringLiteral("道具")}}},  // the list's own
        {QStringLiteral("ぱずる"), {{QStringLiteral("ﾊﾟｽﾞﾙｹﾞｰﾑ"), QStringLiteral("未分類")}}},
        {QStringLiteral("ＮＯＴＥＳ"), {{"Notes", QStringLiteral("未分類")}}},
        {QStringLiteral("ぜんぜん"), {}},
    };
    for (const Case& c : cases) {
        window->favouritesTree()->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), window->searchField());
        QInputMethodEvent committed;  // what an input method commits
        committed.setCommitString(c.typed);
        QApplication::sendEvent(QApplication::focusWidget(), &committed);
        EXPECT_EQ(drawnHits(), c.shown) << c.typed.toStdString();
        EXPECT_EQ(window->shownCountLabel()->text(), QStringLiteral("%1 / 4 件を表示").arg(c.shown.size()));
        if (!c.shown.empty()) {  // a line more for the place
            EXPECT_GT(view->visualRect(view->model()->index(0, 0)).height(), cellHeight);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_TRUE(window->searchField()->text().isEmpty());
        ASSERT_EQ(view->model()->rowCount(), 1);
        const QModelIndex own = view->model()->index(0, 0);
        EXPECT_EQ(own.data().toString(), QStringLiteral("とけい"));
        EXPECT_FALSE(own.data(AppListModel::PlaceRole).isValid());
        EXPECT_EQ(own.data(Qt::ToolTipRole).toString(), QStringLiteral("とけい"));
        EXPECT_EQ(view->visualRect(own).height(), cellHeight);
    }

    // A hit filed elsewhere is offered what its own place offers: an uncategorised one goes into a favourite.
    window->searchField()->setFocus();
    QTest::keyClicks(window->searchField(), "notes");
    mouseClickApp(at("d/notes"));
    ASSERT_EQ(window->appList()->selectedKey(), at("d/notes"));
    EXPECT_EQ(detail(0), "Notes");
    QTest::keyClick(window->appList(), Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(window->appListMenu()->isVisible());
    EXPECT_TRUE(window->appListMenu()->fileIntoFavouriteAction()->isEnabled());
    EXPECT_FALSE(window->appListMenu()->removeFromFavouriteAction()->isEnabled());
    window->appListMenu()->hide();
}
