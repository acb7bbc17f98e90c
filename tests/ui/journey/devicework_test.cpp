// The device's own journeys in the window, each through the virtual device
// and through a real device's library (the stand-in), which the window reaches
// through the pece-bridge it starts by itself; and what the window shows of a
// library it cannot use, or of a bridge that crashed.
#include "ui/backup/backupdialog.h"
#include "device/bridgestarter.h"
#include "device/devicemodel.h"
#include "journeyfixture.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace {

// The device's clock set at the start of a minute: no countdown.
class MinuteStart : public ClockSource {
public:
    QDateTime now() const override { return QDateTime(QDate(2026, 12, 13), QTime(8, 0, 0, 100)); }
};

class DeviceWork : public EitherDevice {
protected:
    DevicePanel* panel() const { return window->devicePanel(); }
    QTreeWidget* list() const { return panel()->deviceFileList(); }
    // Files put on the device the way the window puts them.
    void put(const QString& name, const QByteArray& bytes)
    {
        const QString path = dirWithSeparator(program) + name;
        writeFile(path, bytes);
        ASSERT_TRUE(window->deviceLink().writeFile(path).isDone()) << name.toStdString();
    }
    QStringList rows() const
    {
        QStringList out;
        for (int i = 0; i < list()->topLevelItemCount(); ++i)
            out << list()->topLevelItem(i)->text(0) + "=" + list()->topLevelItem(i)->text(1);
        return out;
    }
    // The row with this name chosen with the mouse, and the list holding the keys.
    void choose(const QString& name)
    {
        showOnScreen();
        for (int i = 0; i < list()->topLevelItemCount(); ++i)
            if (list()->topLevelItem(i)->text(0) == name) {
                QTreeWidgetItem* row = list()->topLevelItem(i);
                list()->scrollToItem(row);
                QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->visualItemRect(row).center());
                return;
            }
        FAIL() << "no row " << name.toStdString();
    }
    QAction* menuAction(const QString& text) const
    {
        for (QAction* action : panel()->menu()->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Journey, EitherDevice, ::testing::Values(Via::Emulator, Via::Library), viaName);
INSTANTIATE_TEST_SUITE_P(Journey, DeviceWork, ::testing::Values(Via::Emulator, Via::Library), viaName);

TEST_P(DeviceWork, TheListShowsTheDevicesFilesVersionAndRoom)
{
    ASSERT_TRUE(startDevice());
    put("b.pex", "bb");
    put("a.dat", QByteArray(5000, 'a'));
    openWindow();
    showOnScreen();
    EXPECT_FALSE(panel()->notConnectedNotice()->isVisible());
    EXPECT_EQ(panel()->biosLabel()->text(), "Ver1.20");
    const QStringList shown = rows();
    EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()), (QSet<QString>{"b.pex=2", "a.dat=5000"}));
    EXPECT_TRUE(panel()->freeSpaceLabel()->text().endsWith("Free")) << panel()->freeSpaceLabel()->text().toStdString();
    expectDeviceRowsDrawn("listed");
}

TEST_P(DeviceWork, DeleteAsksThenDeletesTheChosenFile)
{
    ASSERT_TRUE(startDevice());
    put("a.pex", "a");
    put("b.pex", "b");
    openWindow();
    choose("a.pex");
    ui.answers.push_back(MsgAnswer::Yes);
    QTest::keyClick(list(), Qt::Key_Delete);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("選択ファイルを削除します\r\nよろしいですか？"));
    EXPECT_EQ(deviceNames(), QStringList{"b.pex"});
    EXPECT_EQ(rows(), QStringList{"b.pex=1"});
}

TEST_P(DeviceWork, XRunsTheChosenProgramThroughTheLauncher)
{
    ASSERT_TRUE(startDevice());
    writeFile(withTrailingSeparator(executableDir()) + "exec.srf", "MOKUREN EXEC.SRF\nlauncher");
    put("game.pex", "g");
    openWindow();
    choose("game.pex");
    ui.answers.push_back(MsgAnswer::Yes);
    QTest::keyClick(list(), Qt::Key_X);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("選択ファイルを実行します\r\nよろしいですか？"));
    EXPECT_EQ(onDevice("exec.dat"), "0,game.pex\r\n\r\n");
    if (library) {
        EXPECT_EQ(library->started(), "MOKUREN EXEC.SRF\nlauncher");
    } else {
        EXPECT_EQ(emu.image()->lastStarted, "game.pex");
    }
    EXPECT_EQ(rows(), (QStringList{"game.pex=1", "exec.dat=14"}));
}

TEST_P(DeviceWork, TheClockIsSetFromTheMenu)
{
    ASSERT_TRUE(startDevice());
    MinuteStart clock;
    InstalledClock installed(&clock);
    openWindow();
    EXPECT_TRUE(window->setDeviceClock().isDone());
    if (library) {
        EXPECT_EQ(library->clock(), "2026-12-13 08:00:00");
    } else {
        EXPECT_EQ(emu.image()->clock.hour, 8);
        EXPECT_EQ(emu.image()->clock.minute, 0);
    }
}

TEST_P(DeviceWork, ABackupFromTheMenuTakesEveryFile)
{
    ASSERT_TRUE(startDevice());
    put("a.pex", "aaa");
    put("b.dat", QByteArray(9000, 'b'));
    openWindow();
    const QString target = at("saved");
    ui.dialogs.push_back([&](QDialog& dialog) {
        auto& backup = static_cast<BackupDialog&>(dialog);
        backup.backupOption()->setChecked(true);
        backup.folderEdit()->setText(target);
        backup.runButton()->click();
        return dialog.result();
    });
    window->menus().backup->trigger();
    EXPECT_EQ(readBytes(target + "/a.pex"), "aaa");
    EXPECT_EQ(readBytes(target + "/b.dat"), QByteArray(9000, 'b'));
    EXPECT_EQ(deviceNames(), (QStringList{"a.pex", "b.dat"}));  // the device keeps them
}

TEST_P(DeviceWork, CopyToPcTakesTheChosenFileWhole)
{
    ASSERT_TRUE(startDevice());
    put("a.dat", QByteArray(7000, 'a'));
    put("b.dat", "b");
    openWindow();
    choose("a.dat");
    QTemporaryDir pc;
    ui.folders.push_back(pc.path());
    panel()->showMenu(QPoint());
    QAction* copy = menuAction(QStringLiteral("PCへコピー..."));
    ASSERT_TRUE(copy && copy->isEnabled());
    copy->trigger();
    EXPECT_EQ(readBytes(pc.path() + "/a.dat"), QByteArray(7000, 'a'));
    EXPECT_FALSE(QFile::exists(pc.path() + "/b.dat"));
    ASSERT_FALSE(ui.shown.empty());
    EXPECT_EQ(ui.shown.back().text, QStringLiteral("1 個のファイルをPCへコピーしました\r\n") + pc.path());
}

namespace {

// The window through the stand-in library only.
class ThroughLibrary : public DeviceWork {
protected:
    Via via() const override { return Via::Library; }
};

class BadLibrary : public ThroughLibrary {
protected:
    void SetUp() override
    {
        libraryFile = LibraryDevice::partialLibrary();
        ThroughLibrary::SetUp();
    }
};

}  // namespace

// A library the bridge cannot use: the notice says so under its own words,
// naming the file and the reason, and the bridge is not started again for it.
TEST_F(BadLibrary, TheNoticeNamesTheLibraryAndWhyItCannotBeUsed)
{
    openWindow();
    showOnScreen();
    QLabel* notice = panel()->notConnectedNotice();
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(panel()->freeSpaceLabel()->text(), QStringLiteral("未接続"));
    QString shown = notice->text();
    shown.remove(QChar(0x200B));  // where the path may break
    EXPECT_TRUE(shown.startsWith(QStringLiteral("P/ECEが接続されていません\n\nP/ECEをつないで下さい。"
                                                "仮想のP/ECEは pece-emu を起動して下さい。\n\n")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("P/ECEのライブラリ ") + fileNameOf(LibraryDevice::partialLibrary()) +
                               QStringLiteral(" を使えません（")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains("ismPFFSDelete")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("設定 → 環境設定 でライブラリを確かめて下さい。"))) << shown.toStdString();
    // The whole text stays inside the list, and the whole path is at hand.
    EXPECT_LE(notice->heightForWidth(notice->width()), notice->height());
    EXPECT_TRUE(notice->toolTip().contains(LibraryDevice::partialLibrary())) << notice->toolTip().toStdString();
    // The probes that follow start nothing.
    QTest::qWait(DeviceModel::kProbeIntervalMs + 1000);
    EXPECT_EQ(window->deviceModel()->bridge()->starts(), 1);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(bridgeChildren(), 0);
}

// A bridge that crashes in the middle of a send: told as a lost device, the
// app's files on the PC as they were; the look that follows starts a new
// bridge and shows the device again, and the send then goes through.
TEST_F(ThroughLibrary, ABridgeThatCrashedIsALostDeviceAndTheNextLookStartsAnother)
{
    wholeBrackets = false;  // the crashed call never returns
    pex("g/game.pex", "g");
    text("g/GAME.PID", "icon");
    text("g/game.pfs", "game.pex\r\nGAME.PID\r\n");
    put("keep.pex", "k");
    openWindow();
    library->setSwitches({"crash ismPFFSWrite"});
    click(at("g/game"));
    ASSERT_TRUE(window->detailsPanel()->sendButton()->isEnabled());
    QTest::mouseClick(window->detailsPanel()->sendButton(), Qt::LeftButton);
    ASSERT_EQ(ui.shown.size(), 1u) << ui.shownTexts().join('|').toStdString();
    EXPECT_TRUE(ui.shown[0].text.startsWith(QStringLiteral("P/ECEとの接続が切れました"))) << ui.shown[0].text.toStdString();
    EXPECT_EQ(ui.shown[0].icon, MsgIcon::Critical);
    for (const char* file : {"g/game.pex", "g/GAME.PID", "g/game.pfs"})
        EXPECT_TRUE(QFile::exists(at(file))) << file;
    // The refresh after the send found the device again through a new bridge.
    EXPECT_EQ(window->deviceModel()->bridge()->starts(), 2);
    EXPECT_FALSE(panel()->notConnectedNotice()->isVisible());
    EXPECT_EQ(rows(), QStringList{"keep.pex=1"});
    EXPECT_EQ(bridgeChildren(), 1);

    library->setSwitches({});
    ui.shown.clear();
    QTest::mouseClick(window->detailsPanel()->sendButton(), Qt::LeftButton);
    EXPECT_TRUE(ui.shown.empty()) << ui.shownTexts().join('|').toStdString();
    EXPECT_EQ(deviceNames(), (QStringList{"keep.pex", "game.pex", "game.pid"}));
    EXPECT_EQ(rows().size(), 3);
}
