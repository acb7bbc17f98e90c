// The lists' order and the panes' sizes: chosen by the user, drawn so, and
// kept with the window's placement for the next start.
#include "journeyfixture.h"
#include "ui/common/splithandle.h"
#include "ui/library/appfilter.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <algorithm>

namespace {

class Order : public Journey {
protected:
    void showWindow()
    {
        openWindow();
        window->restorePlacement();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // Under a window manager the window's final size comes back a moment after it shows.
        if (QGuiApplication::platformName() != QStringLiteral("offscreen"))
            QTest::qWait(300);
    }
    // Closes the window as the user does and opens the next one as start-up does.
    void reopen()
    {
        window->close();
        window = std::make_unique<MainWindow>(settings);
        window->setDeviceLink(link);
        showWindow();
    }
    // The titles as the list draws them: by place, row by row, left to right.
    QStringList drawnTitles() const
    {
        AppListView* view = window->appList();
        QList<QModelIndex> shown;
        for (int row = 0; row < view->model()->rowCount(); ++row)
            shown << view->model()->index(row, 0);
        std::sort(shown.begin(), shown.end(), [view](const QModelIndex& a, const QModelIndex& b) {
            const QRect x = view->visualRect(a), y = view->visualRect(b);
            return x.y() != y.y() ? x.y() < y.y() : x.x() < y.x();
        });
        QStringList titles;
        for (const QModelIndex& index : shown)
            titles << index.data().toString();
        return titles;
    }
    // 表示 → 並べ替え → the entry this many steps below 見つけた順, by keyboard.
    void chooseOrder(int steps)
    {
        QTest::keyClick(window.get(), Qt::Key_V, Qt::AltModifier);
        QMenu* view = window->menus().view;
        ASSERT_TRUE(QTest::qWaitFor([view] { return view->isVisible(); }, 2000));
        view->setActiveAction(window->menus().findApp);
        QTest::keyClick(view, Qt::Key_Down);
        ASSERT_EQ(view->activeAction(), window->menus().order->menuAction());
        QTest::keyClick(view, Qt::Key_Right);
        QMenu* order = window->menus().order;
        ASSERT_TRUE(QTest::qWaitFor([order] { return order->isVisible(); }, 2000));
        order->setActiveAction(window->menus().orders.front());
        for (int i = 0; i < steps; ++i)
            QTest::keyClick(order, Qt::Key_Down);
        QTest::keyClick(order, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([view] { return !view->isVisible(); }, 2000));
    }
    QTreeWidget* deviceList() const { return window->devicePanel()->deviceFileList(); }
    QStringList deviceRows() const
    {
        QStringList rows;
        for (int i = 0; i < deviceList()->topLevelItemCount(); ++i)
            rows << deviceList()->topLevelItem(i)->text(0);
        return rows;
    }
    void clickHeading(int column)
    {
        QHeaderView* header = deviceList()->header();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
    SplitHandle* handle(const QString& name, int index = 0) const
    {
        QList<SplitHandle*> found;
        for (SplitHandle* h : window->findChildren<SplitHandle*>())
            if (h->accessibleName() == name)
                found << h;
        // Left to right.
        std::sort(found.begin(), found.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
        return index < found.size() ? found[index] : nullptr;
    }
    // Drags the handle by this much, as the mouse does.
    void drag(SplitHandle* h, QPoint by)
    {
        const QPoint from = h->rect().center();
        QTest::mousePress(h, Qt::LeftButton, {}, from);
        // In steps, the way a hand moves it; the handle moves under the pointer.
        const QPoint global = h->mapToGlobal(from);
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(h, h->mapFromGlobal(global + by * step / 4));
        QTest::mouseRelease(h, Qt::LeftButton, {}, h->mapFromGlobal(global + by));
    }
    QString kept(const QString& key) const { return readIni("WINDOW", key, QString(), settings.iniPath); }
};

}  // namespace

TEST_F(Order, TheMenuSortsTheListAsDrawnAndTheChoiceIsKept)
{
    pex("a/game10.pex", "Game 10", 0);
    pex("b/game2.pex", "game 2", 3000);
    pex("c/zeta.pex", "Alpha", 5000);
    pex("d/item.pex", QStringLiteral("ｂｅｔａ"), 100);
    showWindow();
    const QStringList found = drawnTitles();
    ASSERT_EQ(found.size(), 4);
    EXPECT_TRUE(window->menus().orders[0]->isChecked());
    ASSERT_TRUE(window->appList()->selectApp(at("b/game2")));

    struct Case {
        int steps;
        QStringList drawn;
    } cases[] = {
        {1, {"Alpha", QStringLiteral("ｂｅｔａ"), "game 2", "Game 10"}},  // by title: 2 before 10, width and case aside
        {2, {"game 2", "Game 10", QStringLiteral("ｂｅｔａ"), "Alpha"}},  // by file name: game2, game10, item, zeta
        {3, {"Game 10", QStringLiteral("ｂｅｔａ"), "game 2", "Alpha"}},  // by size
        {0, found},                                                      // as found again
    };
    for (const Case& c : cases) {
        chooseOrder(c.steps);
        EXPECT_EQ(drawnTitles(), c.drawn) << c.steps;
        EXPECT_TRUE(window->menus().orders[c.steps]->isChecked());
        // The app chosen stays chosen.
        EXPECT_EQ(window->appList()->selectedKey(), at("b/game2"));
    }

    // A search keeps the order.
    chooseOrder(3);
    window->searchField()->setFocus();
    QTest::keyClicks(window->searchField(), "game");
    EXPECT_EQ(drawnTitles(), (QStringList{"Game 10", "game 2"}));
    QTest::keyClick(window->searchField(), Qt::Key_Escape);

    reopen();
    EXPECT_EQ(kept("ORDER"), "3");
    EXPECT_TRUE(window->menus().orders[3]->isChecked());
    EXPECT_EQ(drawnTitles(), cases[2].drawn);
    // An app found later takes its place in the order.
    pex("e/huge.pex", "Huge", 9000);
    window->scanLibrary();
    EXPECT_EQ(drawnTitles().last(), "Huge");
}

// タイトル順 is the reading order: hiragana and katakana together, width
// aside, digits as numbers.
TEST_F(Order, ByTitleKanaComeInReadingOrder)
{
    pex("a/clock.pex", QStringLiteral("とけい"));
    pex("b/tetris.pex", QStringLiteral("テトリス風"));
    pex("c/extra.pex", QStringLiteral("エクストラ"));
    pex("d/game10.pex", QStringLiteral("ゲーム10"));
    pex("e/game2.pex", QStringLiteral("ｹﾞｰﾑ2"));
    pex("f/game3.pex", QStringLiteral("げーむ3"));
    showWindow();
    chooseOrder(1);
    EXPECT_EQ(drawnTitles(), (QStringList{QStringLiteral("エクストラ"), QStringLiteral("ｹﾞｰﾑ2"), QStringLiteral("げーむ3"),
                                          QStringLiteral("ゲーム10"), QStringLiteral("テトリス風"), QStringLiteral("とけい")}));
}

TEST_F(Order, TheDeviceListsHeadingsSortItAndTheOrderIsKept)
{
    ASSERT_TRUE(emu.start());
    ASSERT_EQ(putRaw("b10.dat", QByteArray(5, 'x')), 0);
    ASSERT_EQ(putRaw("B2.dat", QByteArray(30, 'x')), 0);
    ASSERT_EQ(putRaw("a.dat", QByteArray(20, 'x')), 0);
    showWindow();
    const QStringList asListed = deviceNames();
    ASSERT_EQ(deviceRows(), asListed);
    EXPECT_FALSE(deviceList()->header()->isSortIndicatorShown());
    deviceList()->topLevelItem(asListed.indexOf("B2.dat"))->setSelected(true);

    struct Case {
        int column;
        QStringList rows;
        bool indicator;
        Qt::SortOrder order;
    } cases[] = {
        {0, {"a.dat", "B2.dat", "b10.dat"}, true, Qt::AscendingOrder},
        {0, {"b10.dat", "B2.dat", "a.dat"}, true, Qt::DescendingOrder},
        {0, asListed, false, Qt::AscendingOrder},  // the third click: the device's own order
        {1, {"b10.dat", "a.dat", "B2.dat"}, true, Qt::AscendingOrder},
    };
    for (const Case& c : cases) {
        clickHeading(c.column);
        EXPECT_EQ(deviceRows(), c.rows) << c.column;
        QHeaderView* header = deviceList()->header();
        EXPECT_EQ(header->isSortIndicatorShown(), c.indicator);
        if (c.indicator) {
            EXPECT_EQ(header->sortIndicatorSection(), c.column);
            EXPECT_EQ(header->sortIndicatorOrder(), c.order);
        }
        ASSERT_EQ(deviceList()->selectedItems().size(), 1);
        EXPECT_EQ(deviceList()->selectedItems().front()->text(0), "B2.dat");
    }
    // A refresh keeps the order.
    window->devicePanel()->refresh();
    EXPECT_EQ(deviceRows(), cases[3].rows);

    reopen();
    EXPECT_EQ(kept("DEVICESORT"), "1");
    EXPECT_EQ(deviceRows(), cases[3].rows);
    EXPECT_TRUE(deviceList()->header()->isSortIndicatorShown());
}

TEST_F(Order, DraggedDividersResizeThePanesWithinLimitsAndAreKept)
{
    showWindow();
    SplitHandle* across = handle(QStringLiteral("左右の区切り"));
    SplitHandle* downLeft = handle(QStringLiteral("上下の区切り"), 0);
    SplitHandle* downRight = handle(QStringLiteral("上下の区切り"), 1);
    ASSERT_TRUE(across && downLeft && downRight);
    QWidget* tree = window->favouritesTree();
    QWidget* apps = window->appList();
    QWidget* details = window->detailsPanel();
    QWidget* device = window->devicePanel();
    const QRect treeAt = tree->geometry(), appsAt = apps->geometry(), detailsAt = details->geometry(),
                deviceAt = device->geometry();

    drag(across, {40, 0});
    EXPECT_EQ(tree->geometry(), treeAt.adjusted(0, 0, 40, 0));
    EXPECT_EQ(apps->geometry(), appsAt.adjusted(40, 0, 0, 0));
    EXPECT_EQ(device->geometry(), deviceAt.adjusted(0, 0, 40, 0));
    EXPECT_EQ(details->geometry(), detailsAt.adjusted(40, 0, 0, 0));
    EXPECT_EQ(across->x(), treeAt.right() + 1 + 40);

    // Past what the details need: held at their least width; back again from there.
    drag(across, {500, 0});
    EXPECT_EQ(details->width(), details->minimumWidth());
    const int held = details->x() - detailsAt.x();
    drag(across, {-10, 0});
    EXPECT_EQ(details->x() - detailsAt.x(), held - 10);

    // Either row divider moves the rows.
    drag(downRight, {0, 30});
    EXPECT_EQ(apps->height(), appsAt.height() + 30);
    EXPECT_EQ(tree->height(), treeAt.height() + 30);
    EXPECT_EQ(details->geometry().top(), detailsAt.top() + 30);
    EXPECT_EQ(device->geometry().top(), deviceAt.top() + 30);
    drag(downLeft, {0, -10});
    EXPECT_EQ(apps->height(), appsAt.height() + 20);
    const QRect treeDivided = tree->geometry(), detailsDivided = details->geometry();

    reopen();
    EXPECT_EQ(kept("SPLITX"), QString::number(held - 10));
    EXPECT_EQ(kept("SPLITY"), "20");
    EXPECT_EQ(window->favouritesTree()->geometry(), treeDivided);
    EXPECT_EQ(window->detailsPanel()->geometry(), detailsDivided);

    // A window grown keeps the division and shares the new room as before.
    window->resize(window->width() + 90, window->height());
    QTest::qWait(50);
    EXPECT_EQ(window->favouritesTree()->width(), treeDivided.width() + 30);
}

TEST_F(Order, KeptValuesOutOfReachAreHeldAndNothingKeptOpensAsDrawn)
{
    showWindow();
    const QRect treeAt = window->favouritesTree()->geometry();
    EXPECT_EQ(treeAt, QRect(0, 0, 161, 161));
    window->close();
    // An editor's values: far out, or not numbers at all.
    ASSERT_TRUE(writeIni("WINDOW", QStringLiteral("SPLITX"), "99999", settings.iniPath));
    ASSERT_TRUE(writeIni("WINDOW", QStringLiteral("SPLITY"), "-abc", settings.iniPath));
    ASSERT_TRUE(writeIni("WINDOW", QStringLiteral("ORDER"), "7", settings.iniPath));
    ASSERT_TRUE(writeIni("WINDOW", QStringLiteral("DEVICESORT"), "5", settings.iniPath));
    window = std::make_unique<MainWindow>(settings);
    window->setDeviceLink(link);
    showWindow();
    EXPECT_EQ(window->detailsPanel()->width(), window->detailsPanel()->minimumWidth());
    EXPECT_EQ(window->favouritesTree()->height(), treeAt.height());
    EXPECT_TRUE(window->menus().orders.back()->isChecked());
    EXPECT_EQ(window->devicePanel()->sortColumn(), -1);
}
