/*
 * Drives the window's send, uninstall and restore actions against the running emulator. Each test
 * checks the files on the device, the device panel and the messages the fake UI recorded. A
 * message gets the default answer unless an answer is queued in ui.answers, and dialogs are run by
 * drivers queued in ui.dialogs. Several tests change the disk or the device between selecting an
 * app and clicking Send, then check the message and the files that result.
 */
#include "backup/backupdialog.h"
#include "journeyfixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QPushButton>
#include <QToolButton>

TEST_F(Journey, SendPutsTheWholeSetOnTheDeviceInLowerCase)
{
    ASSERT_TRUE(emu.start());
    pex("g/Game.PEX", "g");
    text("g/GAME.PID", "icon");
    // The set names its files in mixed case, while the device names checked below are all lower
    // case.
    text("g/game.pfs", "Game.PEX\r\nGAME.PID\r\n");
    openWindow();
    click(at("g/Game"));
    ASSERT_TRUE(window->detailsPanel()->sendButton()->isEnabled());
    window->detailsPanel()->sendButton()->click();
    EXPECT_EQ(deviceNames(), (QStringList{"game.pex", "game.pid"}));
    EXPECT_EQ(window->devicePanel()->deviceFileList()->topLevelItemCount(), 2);  // the panel was refreshed
    // An empty ui.shown means no message box was raised during the send.
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(Journey, UninstallAsksThenRemovesExactlyTheSet)
{
    ASSERT_TRUE(emu.start());
    pex("g/Game.PEX", "g");
    text("g/GAME.PID", "icon");
    text("g/game.pfs", "Game.PEX\r\nGAME.PID\r\n");
    pex("other/keep.pex", "keep");
    openWindow();
    click(at("other/keep"));
    window->detailsPanel()->sendButton()->click();
    click(at("g/Game"));
    window->detailsPanel()->sendButton()->click();
    // Two files from the set plus keep.pex.
    ASSERT_EQ(deviceNames().size(), 3);

    window->detailsPanel()->uninstallButton()->click();  // default answer: No
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].title, QStringLiteral("簡易アンインストール"));
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("選択したアプリに関するファイルをP/ECEから削除します\r\nよろしいですか？"));
    EXPECT_EQ(ui.shown[0].icon, MsgIcon::Question);
    EXPECT_EQ(ui.shown[0].defaultButton, 2);
    // Refusing the question leaves all three files in place.
    EXPECT_EQ(deviceNames().size(), 3);

    // Each queued answer serves one message, so Yes confirms only this second click.
    ui.answers.push_back(MsgAnswer::Yes);
    window->detailsPanel()->uninstallButton()->click();
    EXPECT_EQ(deviceNames(), QStringList{"keep.pex"});
    EXPECT_EQ(window->devicePanel()->deviceFileList()->topLevelItemCount(), 1);
}

TEST_F(Journey, UninstallWithoutASelectedAppLeavesTheDeviceAlone)
{
    ASSERT_TRUE(emu.start());
    pex("a/a.pex", "a");
    openWindow();
    window->detailsPanel()->sendButton()->click();  // nothing selected: nothing sent
    // These calls put a.pex on the device directly, outside the window, so the uninstall below
    // would have something to remove.
    ismInit();
    writeBytes(dirWithSeparator(program) + "x", "x");
    ismPFFSWrite("a.pex", dirWithSeparator(program) + "x");
    ismExit();
    ui.answers.push_back(MsgAnswer::Yes);
    window->detailsPanel()->uninstallButton()->click();
    // Even with Yes queued, the file stays, because no app was selected.
    EXPECT_EQ(deviceNames(), QStringList{"a.pex"});
}

TEST_F(Journey, DeviceUnpluggedBetweenClickAndSend)
{
    ASSERT_TRUE(emu.start());
    pex("a/a.pex", "a");
    text("a/a.pfs", "a.pex\r\na.dat\r\n");
    text("a/a.dat", "d");
    openWindow();
    click(at("a/a"));
    ASSERT_TRUE(window->detailsPanel()->sendButton()->isEnabled());
    // The emulator is killed after the button was enabled, so the device goes away only between
    // the click on the app and the send.
    emu.kill();
    window->detailsPanel()->sendButton()->click();
    // Said once, not once for each file of the set.
    ASSERT_EQ(ui.shown.size(), 1u);
    // The message names the image, the first file of the set.
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("P/ECEが接続されていません\r\n") + at("a/a.pex"));
    EXPECT_EQ(ui.shown[0].icon, MsgIcon::Critical);
    // After the failure, the panel's free-space label shows the not-connected text.
    EXPECT_EQ(window->devicePanel()->freeSpaceLabel()->text(), QStringLiteral("未接続"));
}

TEST_F(Journey, FilesVanishedAfterTheClick)
{
    ASSERT_TRUE(emu.start());
    pex("v/v.pex", "v");
    text("v/v.pfs", "v.pex\r\nv.dat\r\n");
    text("v/v.dat", "d");
    openWindow();
    click(at("v/v"));
    ASSERT_TRUE(window->detailsPanel()->sendButton()->isEnabled());
    QFile::remove(at("v/v.dat"));
    window->detailsPanel()->sendButton()->click();
    // The image still arrives; only the file removed from disk fails, and the message names it.
    EXPECT_EQ(deviceNames(), QStringList{"v.pex"});
    ASSERT_EQ(ui.shown.size(), 1u);  // the file that did not arrive is named
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("P/ECEとの転送に失敗しました (1)\r\n") + at("v/v.dat"));
    click(at("v/v"));
    // Selecting the app again now leaves Send disabled, since one of its set's files is gone.
    EXPECT_FALSE(window->detailsPanel()->sendButton()->isEnabled());
}

TEST_F(Journey, DeviceFilledAfterTheClickReportsEachFailingFile)
{
    ASSERT_TRUE(emu.start({"--sectors", "4"}));
    pex("f/f.pex", "f");
    text("f/f.pfs", "f.pex\r\nsmall.dat\r\nbig.dat\r\n");
    text("f/small.dat", "s");
    text("f/big.dat", QByteArray(6000, 'b'));
    openWindow();
    click(at("f/f"));
    ASSERT_TRUE(window->detailsPanel()->sendButton()->isEnabled());
    // 8000 bytes of filler go straight onto the device, so the small files of the set still fit
    // but big.dat does not.
    writeBytes(dirWithSeparator(program) + "filler", QByteArray(8000, 'x'));
    ismInit();
    ismPFFSWrite("filler", dirWithSeparator(program) + "filler");
    ismExit();
    window->detailsPanel()->sendButton()->click();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("PFFS の容量が一杯でファイルを書き込めない"));
    EXPECT_EQ(ui.shown[0].icon, MsgIcon::Critical);
    // The files before big.dat arrive, and the full store is reported in one message.
    EXPECT_EQ(deviceNames(), (QStringList{"filler", "f.pex", "small.dat"}));
}

TEST_F(Journey, RestoreFromTheMenuRefreshesTheDevicePanel)
{
    ASSERT_TRUE(emu.start());
    openWindow();
    ASSERT_EQ(window->devicePanel()->deviceFileList()->topLevelItemCount(), 0);
    const QString folder = at("SYSTEM/BACKUP/");
    writeFile(folder + "restored.pex", "r");
    // The driver picks the restore option and clicks run; its returned result stands as the
    // dialog's outcome.
    ui.dialogs.push_back([](QDialog& dialog) {
        auto& backup = static_cast<BackupDialog&>(dialog);
        backup.restoreOption()->setChecked(true);
        backup.runButton()->click();
        return dialog.result();
    });
    window->menus().backup->trigger();
    // The last dialog title recorded shows which dialog the backup menu opened.
    EXPECT_EQ(ui.dialogTitles.back(), QStringLiteral("全ファイル転送"));
    EXPECT_EQ(deviceNames(), QStringList{"restored.pex"});
    EXPECT_EQ(window->devicePanel()->deviceFileList()->topLevelItemCount(), 1);
}
