#include "ui/backup/backupdialog.h"
#include "journeyfixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QPushButton>
#include <QToolButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

TEST_P(EitherDevice, SendPutsTheWholeSetOnTheDeviceInLowerCase)
{
    ASSERT_TRUE(startDevice());
    pex("g/Game.PEX", "g");
    text("g/GAME.PID", "icon");
    text("g/game.pfs", "Game.PEX\r\nGAME.PID\r\n");
    openWindow();
    click(at("g/Game"));
    ASSERT_TRUE(window->detailsPanel()->sendButton()->isEnabled());
    window->detailsPanel()->sendButton()->click();
    EXPECT_EQ(deviceNames(), (QStringList{"game.pex", "game.pid"}));
    EXPECT_EQ(window->devicePanel()->deviceFileList()->topLevelItemCount(), 2);  // the panel was refreshed
    EXPECT_TRUE(ui.shown.empty());
}

TEST_P(EitherDevice, UninstallAsksThenRemovesExactlyTheSet)
{
    ASSERT_TRUE(startDevice());
    pex("g/Game.PEX", "g");
    text("g/GAME.PID", "icon");
    text("g/game.pfs", "Game.PEX\r\nGAME.PID\r\n");
    pex("other/keep.pex", "keep");
    openWindow();
    click(at("other/keep"));
    window->detailsPanel()->sendButton()->click();
    click(at("g/Game"));
    window->detailsPanel()->sendButton()->click();
    ASSERT_EQ(deviceNames().size(), 3);

    window->detailsPanel()->uninstallButton()->click();  // default answer: No
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].title, QStringLiteral("簡易アンインストール"));
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("選択したアプリに関するファイルをP/ECEから削除します\r\nよろしいですか？"));
    // The app's title and the files of it the device holds.
    EXPECT_EQ(ui.shown[0].detail, QStringLiteral("「g」: 2 個のファイル（game.pex、game.pid）"));
    EXPECT_EQ(ui.shown[0].icon, MsgIcon::Question);
    EXPECT_EQ(ui.shown[0].defaultButton, 2);
    EXPECT_EQ(deviceNames().size(), 3);

    ui.answers.push_back(MsgAnswer::Yes);
    window->detailsPanel()->uninstallButton()->click();
    EXPECT_EQ(deviceNames(), QStringList{"keep.pex"});
    EXPECT_EQ(window->devicePanel()->deviceFileList()->topLevelItemCount(), 1);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    expectDeviceRowsDrawn("after a restore");
}

TEST_F(Journey, UninstallWithoutASelectedAppLeavesTheDeviceAlone)
{
    ASSERT_TRUE(emu.start());
    pex("a/a.pex", "a");
    openWindow();
    window->detailsPanel()->sendButton()->click();  // nothing selected: nothing sent
    putRaw("a.pex", "x");
    ui.answers.push_back(MsgAnswer::Yes);
    window->detailsPanel()->uninstallButton()->click();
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
    emu.kill();
    window->detailsPanel()->sendButton()->click();
    // Said once, not once for each file of the set.
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("P/ECEが接続されていません"));
    // What to do about it.
    EXPECT_EQ(ui.shown[0].detail,
              QStringLiteral("P/ECEをつないでから、もう一度お試し下さい。仮想のP/ECEは pece-emu を起動して下さい"));
    EXPECT_EQ(ui.shown[0].icon, MsgIcon::Critical);
    EXPECT_EQ(window->devicePanel()->freeSpaceLabel()->text(), QStringLiteral("未接続"));
}

TEST_F(Journey, FilesVanishedAfterTheClickSendNothing)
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
    // Checked again at the press: no half of an app on the device.
    EXPECT_TRUE(deviceNames().isEmpty());
    EXPECT_EQ(ui.shownTexts(), QStringList{QStringLiteral("一部のファイルが見つかりません")});
    click(at("v/v"));
    EXPECT_FALSE(window->detailsPanel()->sendButton()->isEnabled());
}

TEST_F(Journey, DeviceFilledAfterTheClickIsFoundBeforeSending)
{
    ASSERT_TRUE(emu.start({"--sectors", "4"}));
    pex("f/f.pex", "f");
    text("f/f.pfs", "f.pex\r\nsmall.dat\r\nbig.dat\r\n");
    text("f/small.dat", "s");
    text("f/big.dat", QByteArray(6000, 'b'));
    openWindow();
    click(at("f/f"));
    ASSERT_TRUE(window->detailsPanel()->sendButton()->isEnabled());
    putRaw("filler", QByteArray(8000, 'x'));
    window->detailsPanel()->sendButton()->click();
    EXPECT_EQ(ui.shownTexts(), QStringList{QStringLiteral("空き容量が足りません（あと 2 セクタ）")});
    EXPECT_EQ(ui.shown[0].detail, QStringLiteral("P/ECEの要らないファイルを削除して空きを作ってから、もう一度お試し下さい"));
    EXPECT_EQ(deviceNames(), QStringList{"filler"});
}

// The device says how many files it holds: an app that would not fit its
// directory is stopped by the check, with the device's own limit, and nothing goes.
TEST_F(Journey, ADirectoryTooSmallForTheAppIsToldBeforeAnythingGoes)
{
    // Room enough by the bytes, but the directory holds two files only.
    ASSERT_TRUE(emu.start({"--max-files", "2"}));
    pex("f/f.pex", "f");
    text("f/f.pfs", "f.pex\r\nsmall.dat\r\nbig.dat\r\nlast.dat\r\n");
    text("f/small.dat", "s");
    text("f/big.dat", "b");
    text("f/last.dat", "l");
    openWindow();
    click(at("f/f"));
    EXPECT_EQ(window->detailsPanel()->checkStatus()->text(), QStringLiteral("！P/ECEのファイル数が上限（2個）に達しています"));
    EXPECT_FALSE(window->detailsPanel()->sendButton()->isEnabled());
    EXPECT_TRUE(deviceNames().isEmpty());
}

TEST_P(EitherDevice, RestoreFromTheMenuRefreshesTheDevicePanel)
{
    ASSERT_TRUE(startDevice());
    openWindow();
    ASSERT_EQ(window->devicePanel()->deviceFileList()->topLevelItemCount(), 0);
    const QString folder = at("SYSTEM/BACKUP/");
    writeFile(folder + "restored.pex", "r");
    ui.dialogs.push_back([](QDialog& dialog) {
        auto& backup = static_cast<BackupDialog&>(dialog);
        backup.restoreOption()->setChecked(true);
        backup.runButton()->click();
        return dialog.result();
    });
    window->menus().backup->trigger();
    EXPECT_EQ(ui.dialogTitles.back(), QStringLiteral("全ファイル転送"));
    EXPECT_EQ(deviceNames(), QStringList{"restored.pex"});
    EXPECT_EQ(window->devicePanel()->deviceFileList()->topLevelItemCount(), 1);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    expectDeviceRowsDrawn("after a restore");
}


// What the screen shows of the device list: after each send, delete and
// refresh, every row the device holds is drawn, scrolled to when the list is
// longer than its viewport, and the file just sent shows without scrolling;
// sends are made for each count of files around the one that fills the list.
TEST_F(Journey, TheDeviceListDrawsEveryRowItHolds)
{
    ASSERT_TRUE(emu.start({"--sectors", "1024"}));
    pex("big/big.pex", "big", 420 * 1024);
    openWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTreeWidget* list = window->devicePanel()->deviceFileList();
    click(at("big/big"));
    QAbstractButton* send = window->detailsPanel()->sendButton();
    for (int held = 0; held < 14; ++held) {
        if (held > 0) {
            const QString name = QStringLiteral("files/f%1.dat").arg(held, 2, 10, QChar(u'0'));
            text(name, "x");
            ASSERT_TRUE(link.writeFile(at(name)).isDone());
        }
        link.deleteFile("big.pex");
        QTest::mouseClick(window->devicePanel()->refreshButton(), Qt::LeftButton);
        expectDeviceRowsDrawn(std::to_string(held) + " files, refreshed");
        ASSERT_TRUE(send->isEnabled());
        QTest::mouseClick(send, Qt::LeftButton);
        ASSERT_EQ(list->topLevelItemCount(), held + 1);
        // The file just sent is listed last: the list shows it without being scrolled.
        expectDeviceRowShown(held, std::to_string(held) + " files and the app, just sent");
        expectDeviceRowsDrawn(std::to_string(held) + " files and the app, sent");
    }
    // Two deleted by the keyboard: the rest still drawn.
    list->setFocus();
    list->clearSelection();
    list->topLevelItem(0)->setSelected(true);
    list->topLevelItem(5)->setSelected(true);
    ui.answers.push_back(MsgAnswer::Yes);
    QTest::keyClick(list, Qt::Key_Delete);
    ASSERT_EQ(list->topLevelItemCount(), 12);
    expectDeviceRowsDrawn("after a delete");
}

// ツール → ファイルをP/ECEへ送る...: the keyboard's way beside dropping, with
// the same checks and one question naming the files.
TEST_F(Journey, FilesChosenFromTheToolsMenuAreSentAfterTheDropsChecks)
{
    ASSERT_TRUE(emu.start());
    openWindow();
    const QString a = dirWithSeparator(program) + "a.dat";
    const QString bad = dirWithSeparator(program) + "has space.dat";
    writeBytes(a, "a");
    writeBytes(bad, "b");
    ui.fileLists.push_back({a, bad});
    window->menus().sendFiles->trigger();
    ASSERT_EQ(ui.shown.size(), 1u);  // refused before the question, by name
    EXPECT_TRUE(ui.shown[0].text.startsWith(bad + QStringLiteral("\r\n"))) << ui.shown[0].text.toStdString();
    EXPECT_TRUE(deviceNames().isEmpty());

    ui.shown.clear();
    ui.fileLists.push_back({a});
    ui.answers.push_back(MsgAnswer::Yes);
    window->menus().sendFiles->trigger();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("選んだファイルをP/ECEに転送します\r\nよろしいですか？"));
    EXPECT_EQ(ui.shown[0].detail, "a.dat");
    EXPECT_EQ(deviceNames(), QStringList{"a.dat"});
    // PCへコピー... waits for a chosen file.
    emit window->menus().tools->aboutToShow();
    EXPECT_FALSE(window->menus().copyToPc->isEnabled());
}
