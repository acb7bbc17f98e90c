// The device as the window shows it by itself: found and lost without a
// click, and the apps it holds marked in the app list.
#include "device/devicemodel.h"
#include "journeyfixture.h"
#include "ui/device/devicepanel.h"
#include "ui/library/applistview.h"
#include "ui/library/detailspanel.h"

#include <QAccessible>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Found or lost within the probe interval and the probe's own time.
constexpr int kNoticed = DeviceModel::kProbeIntervalMs + 1500;

class DeviceShown : public Journey {
protected:
    void showWindow()
    {
        openWindow();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    DevicePanel* panel() const { return window->devicePanel(); }
    bool showsNoDevice() const
    {
        // Nothing of the device's room stands beside 未接続.
        return panel()->notConnectedNotice()->isVisible() && panel()->freeSpaceLabel()->text() == QStringLiteral("未接続") &&
               panel()->deviceFileList()->topLevelItemCount() == 0 && !panel()->fileCountLabel()->isVisible() &&
               !panel()->usageBar()->isVisible();
    }
    bool showsDevice() const
    {
        return !panel()->notConnectedNotice()->isVisible() && panel()->biosLabel()->text() == "Ver1.20" &&
               panel()->freeSpaceLabel()->text().endsWith("Free") && panel()->fileCountLabel()->isVisible();
    }
    // The app's cell as the list draws it now.
    QImage cell(const QString& key) const
    {
        AppListView* list = window->appList();
        const QModelIndex index = list->indexOfKey(key);
        return list->viewport()->grab(list->visualRect(index)).toImage().convertToFormat(QImage::Format_RGB32);
    }
    // What a screen reader hears for the app's item.
    QString heard(const QString& key) const
    {
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(window->appList());
        const int row = window->appList()->apps().rowOfKey(key);
        return list && list->child(row) ? list->child(row)->text(QAccessible::Name) : QString();
    }
};

// Pixels that turned green between two drawings of one cell.
int greenedPixels(const QImage& before, const QImage& after)
{
    int count = 0;
    for (int y = 0; y < std::min(before.height(), after.height()); ++y)
        for (int x = 0; x < std::min(before.width(), after.width()); ++x) {
            const QColor b = before.pixelColor(x, y);
            const QColor a = after.pixelColor(x, y);
            if (a != b && a.green() > a.red() + 40 && a.green() > a.blue() + 40)
                ++count;
        }
    return count;
}

}  // namespace

TEST_F(DeviceShown, UnpluggedAndPluggedBackShowWithoutAClick)
{
    showWindow();
    EXPECT_TRUE(showsNoDevice());
    const QString notice = panel()->notConnectedNotice()->text();
    EXPECT_TRUE(notice.startsWith(QStringLiteral("P/ECEが接続されていません"))) << notice.toStdString();
    EXPECT_TRUE(notice.contains("pece-emu")) << notice.toStdString();  // what to do for the virtual device
    // Over the list, where the files would be.
    EXPECT_TRUE(panel()->deviceFileList()->viewport()->rect().contains(panel()->notConnectedNotice()->geometry()));

    ASSERT_TRUE(emu.start());
    EXPECT_TRUE(QTest::qWaitFor([&] { return showsDevice(); }, kNoticed));

    emu.kill();
    EXPECT_TRUE(QTest::qWaitFor([&] { return showsNoDevice(); }, kNoticed));
}

// What another program does to the device (pece put, pece rm) shows by
// itself within seconds: rows, count and room, with no click on ←更新.
TEST_F(DeviceShown, FilesAnotherProgramChangesShowWithoutAClick)
{
    ASSERT_TRUE(emu.start());
    showWindow();
    ASSERT_TRUE(showsDevice());
    QTreeWidget* files = panel()->deviceFileList();
    ASSERT_EQ(files->topLevelItemCount(), 0);
    const QString roomBefore = panel()->freeSpaceLabel()->text();

    ASSERT_EQ(putRaw("other.pex", QByteArray(5000, 'o')), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return files->topLevelItemCount() == 1; }, 2 * kNoticed));
    ASSERT_EQ(files->topLevelItemCount(), 1);
    EXPECT_EQ(files->topLevelItem(0)->text(0), "other.pex");
    EXPECT_EQ(panel()->fileCountLabel()->text(), QStringLiteral("1 / 96 ファイル"));
    EXPECT_NE(panel()->freeSpaceLabel()->text(), roomBefore);
    expectDeviceRowsDrawn("after another program's put");

    ASSERT_TRUE(DeviceLink().deleteFile("other.pex").isDone());
    EXPECT_TRUE(QTest::qWaitFor([&] { return files->topLevelItemCount() == 0; }, 2 * kNoticed));
    EXPECT_EQ(panel()->freeSpaceLabel()->text(), roomBefore);
}

// A minimised window asks nothing of the device; shown again it catches up.
TEST_F(DeviceShown, AMinimisedWindowDoesNotProbe)
{
    ASSERT_TRUE(emu.start());
    showWindow();
    ASSERT_TRUE(showsDevice());
    window->showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isMinimized(); }, 1000));
    const int probes = window->deviceModel()->probesStarted();
    emu.kill();
    QTest::qWait(kNoticed);
    EXPECT_EQ(window->deviceModel()->probesStarted(), probes);
    EXPECT_TRUE(showsDevice());  // as last seen: nobody looked
    window->showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return showsNoDevice(); }, kNoticed));
}

// An app whose files the device holds is marked on its icon and to a screen
// reader, and the mark goes with its files; 削除 stays offered throughout.
TEST_F(DeviceShown, AppsOnTheDeviceAreMarked)
{
    ASSERT_TRUE(emu.start());
    pex("a/a.pex", "a");
    text("a/a.dat", "data");
    text("a/a.pfs", "a.pex\r\na.dat\r\n");
    pex("b/b.pex", "b");
    showWindow();
    click(at("a/a"));
    const QImage unmarked = cell(at("a/a"));
    EXPECT_EQ(heard(at("a/a")), "a");
    EXPECT_TRUE(window->detailsPanel()->uninstallButton()->isEnabled());

    QTest::mouseClick(window->detailsPanel()->sendButton(), Qt::LeftButton);
    ASSERT_EQ(deviceNames(), (QStringList{"a.pex", "a.dat"}));
    EXPECT_GT(greenedPixels(unmarked, cell(at("a/a"))), 20);
    EXPECT_EQ(heard(at("a/a")), QStringLiteral("a（P/ECEにあります）"));
    EXPECT_EQ(heard(at("b/b")), "b");
    EXPECT_TRUE(window->detailsPanel()->uninstallButton()->isEnabled());

    // One file of it deleted on the device: no longer all of it, 削除 still has work.
    QTreeWidget* files = panel()->deviceFileList();
    files->setFocus();
    files->setCurrentItem(files->topLevelItem(1));
    ASSERT_EQ(files->currentItem()->text(0), "a.dat");
    ui.answers.push_back(MsgAnswer::Yes);
    QTest::keyClick(files, Qt::Key_Delete);
    ASSERT_EQ(deviceNames(), QStringList{"a.pex"});
    EXPECT_EQ(greenedPixels(unmarked, cell(at("a/a"))), 0);
    EXPECT_EQ(heard(at("a/a")), "a");
    EXPECT_TRUE(window->detailsPanel()->uninstallButton()->isEnabled());

    ui.answers.push_back(MsgAnswer::Yes);
    QTest::mouseClick(window->detailsPanel()->uninstallButton(), Qt::LeftButton);
    EXPECT_TRUE(deviceNames().isEmpty());
    EXPECT_TRUE(window->detailsPanel()->uninstallButton()->isEnabled());
}

// The device's room at a glance beside the free space: the sectors used as a
// bar a screen reader hears as "P/ECEの使用量" with the used percentage, and
// the files against the entry limit; nothing of it without a device.
TEST_F(DeviceShown, TheRoomShowsAsABarAndTheFilesAgainstTheLimit)
{
    ASSERT_TRUE(emu.start({"--sectors", "10", "--max-files", "8"}));
    ASSERT_EQ(putRaw("a.dat", QByteArray(3 * 4096, 'a')), 0);  // three sectors of ten
    ASSERT_EQ(putRaw("b.dat", "b"), 0);                        // and one
    showWindow();
    QProgressBar* bar = panel()->usageBar();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->value(), 40);
    EXPECT_EQ(bar->text(), QStringLiteral("使用 40%"));
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(bar);
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->text(QAccessible::Name), QStringLiteral("P/ECEの使用量"));
    EXPECT_EQ(heard->valueInterface()->currentValue().toInt(), 40);
    EXPECT_EQ(panel()->fileCountLabel()->text(), QStringLiteral("2 / 8 ファイル"));
    EXPECT_TRUE(panel()->fileCountLabel()->isVisible());
    EXPECT_EQ(panel()->freeSpaceLabel()->text(), "6 sectors ( 24576 bytes ) Free");  // as the Part words it

    emu.kill();
    window->devicePanel()->refresh();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(panel()->fileCountLabel()->isVisible());
}
