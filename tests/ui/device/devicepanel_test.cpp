/*
 * Drives the device panel against an emulated device and checks what it shows, asks and does. The
 * Panel fixture builds on DeviceFixture and adds a FakeUi, a DeviceModel and the DevicePanel built
 * on that model, and SetUp links the model to the fixture's link. A typical test starts the
 * emulator, writes files through the link, then calls refresh or a panel action, and reads back
 * the tree rows, the labels, the names on the device and the boxes FakeUi kept in ui.shown.
 * Answers, and the folders for the folder chooser, are queued in FakeUi before the action that
 * needs them. Some tests use ScriptedDevice in place of the emulator to feed exact replies.
 */
#include "ui/device/devicepanel.h"
#include "support/devicefixture.h"
#include "support/scripteddevice.h"
#include "ui/support/fakeui.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QThread>
#include <QUrl>

#include <memory>
#include <optional>
#include <thread>

#include <sys/stat.h>

namespace {

// Members are built in the order they are declared: ui, then model, then the panel, which takes
// model's address and so must come after it.
class Panel : public DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        // Runs after the base SetUp so that link exists; the panel already holds the model, so it
        // is linked before any test calls refresh.
        model.setLink(link);
    }
    // Joins columns 0 and 1 of each top-level row as name=size, so a whole listing compares as one
    // list; a 100-byte a.pex gives "a.pex=100".
    QStringList rows() const
    {
        QStringList out;
        for (int i = 0; i < panel.deviceFileList()->topLevelItemCount(); ++i)
            out << panel.deviceFileList()->topLevelItem(i)->text(0) + "=" + panel.deviceFileList()->topLevelItem(i)->text(1);
        return out;
    }
    // Selects exactly the given rows and makes the first one current without changing the
    // selection (NoUpdate), because run acts on the current row. The list must not be empty, since
    // its first element is dereferenced.
    void selectRows(std::initializer_list<int> indexes)
    {
        panel.deviceFileList()->clearSelection();
        for (int i : indexes)
            panel.deviceFileList()->topLevelItem(i)->setSelected(true);
        panel.deviceFileList()->setCurrentItem(panel.deviceFileList()->topLevelItem(*indexes.begin()),
                                       0, QItemSelectionModel::NoUpdate);
    }
    FakeUi ui;
    DeviceModel model;
    DevicePanel panel{&model};
};

}  // namespace

TEST_F(Panel, NotConnected)
{
    ASSERT_TRUE(emu.start());
    link.writeFile(pcFile("a.pex", "a"));
    panel.refresh();
    // Proves a file was listed before the kill, so the zeros checked below come from the failed
    // refresh and not from an empty device.
    ASSERT_EQ(model.snapshot().listing.fileCount, 1);
    emu.kill();
    panel.refresh();
    // Without a reply the version label falls back to 0.00 instead of keeping the earlier version.
    EXPECT_EQ(panel.biosLabel()->text(), "Ver0.00");
    EXPECT_EQ(panel.freeSpaceLabel()->text(), QStringLiteral("未接続"));
    EXPECT_EQ(panel.deviceFileList()->topLevelItemCount(), 0);
    EXPECT_FALSE(model.connected());
    EXPECT_EQ(model.snapshot().listing.fileCount, 0);
    EXPECT_EQ(model.snapshot().listing.freeSectors, 0);
    EXPECT_EQ(model.snapshot().listing.freeBytes, 0);
}

TEST_F(Panel, ShowsFilesVersionAndFreeSpace)
{
    ASSERT_TRUE(emu.start());
    panel.refresh();
    EXPECT_EQ(panel.biosLabel()->text(), "Ver1.20");
    // The default emulator has 128 free sectors; 524288 / 128 gives 4096 bytes a sector.
    EXPECT_EQ(panel.freeSpaceLabel()->text(), "128 sectors ( 524288 bytes ) Free");
    EXPECT_EQ(panel.deviceFileList()->topLevelItemCount(), 0);
    link.writeFile(pcFile("a.pex", QByteArray(100, 'a')));
    link.writeFile(pcFile("b.dat", QByteArray(5000, 'b')));
    // The button re-reads the device; until then the two new files do not show.
    panel.refreshButton()->click();
    EXPECT_EQ(rows(), (QStringList{"a.pex=100", "b.dat=5000"}));
    // Column 0 also carries the plain device name as UserRole data, kept apart from the shown
    // text.
    EXPECT_EQ(panel.deviceFileList()->topLevelItem(0)->data(0, Qt::UserRole).toString(), "a.pex");
    // 100 bytes take one sector and 5000 bytes take two (5000 > 4096), so 128 - 3 = 125 sectors
    // remain, and 125 * 4096 = 512000 bytes.
    EXPECT_EQ(panel.freeSpaceLabel()->text(), "125 sectors ( 512000 bytes ) Free");
}

TEST_F(Panel, MinorVersionWithoutLeadingZero)
{
    ASSERT_TRUE(emu.start({"--bios", "1.05"}));
    panel.refresh();
    // The minor part is printed as a plain number, so BIOS 1.05 reads Ver1.5 while 1.20 reads
    // Ver1.20.
    EXPECT_EQ(panel.biosLabel()->text(), "Ver1.5");
}

TEST_F(Panel, DeleteAsksAndDeletesTheSelectedRows)
{
    ASSERT_TRUE(emu.start());
    for (const char* n : {"a.pex", "b.pex", "c.pex", "d.pex"})
        link.writeFile(pcFile(n, n));
    panel.refresh();
    selectRows({0, 2, 3});
    panel.deleteSelectedFiles();  // default answer: No
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("選択ファイルを削除します\r\nよろしいですか？"));
    EXPECT_EQ(ui.shown[0].detail, QStringLiteral("a.pex、c.pex、d.pex"));  // what it acts on, by name
    EXPECT_EQ(ui.shown[0].icon, MsgIcon::Question);
    EXPECT_EQ(ui.shown[0].buttons, MsgButtons::YesNo);
    // 2 makes No the default, so a bare Enter keeps the files; the drop question below uses 1.
    EXPECT_EQ(ui.shown[0].defaultButton, 2);
    // The No left all four files on the device.
    EXPECT_EQ(deviceNames().size(), 4);

    ui.answers.push_back(MsgAnswer::Yes);
    // With Yes queued, rows 0, 2 and 3 go, and the list is re-read, leaving only the 5-byte b.pex.
    panel.deleteSelectedFiles();
    EXPECT_EQ(deviceNames(), QStringList{"b.pex"});
    EXPECT_EQ(rows(), QStringList{"b.pex=5"});
}

TEST_F(Panel, RightClickMenuDeletesAndRunsLikeTheKeys)
{
    ASSERT_TRUE(emu.start());
    for (const char* n : {"a.pex", "b.pex"})
        link.writeFile(pcFile(n, n));
    // Puts exec.srf beside the executable; running a .pex needs it, as the X test below shows.
    writeBytes(withTrailingSeparator(executableDir()) + "exec.srf", "MOKUREN EXEC.SRF\nlauncher");
    panel.refresh();
    const QList<QAction*> actions = panel.menu()->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("削除"));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("実行"));
    EXPECT_EQ(actions[2]->text(), QStringLiteral("PCへコピー..."));
    // showMenu sets which actions are enabled for the current selection, so the state is read
    // after it.
    panel.showMenu(QPoint());
    EXPECT_FALSE(actions[0]->isEnabled());  // nothing chosen yet
    EXPECT_FALSE(actions[1]->isEnabled());

    selectRows({1});
    panel.showMenu(QPoint());
    // With one row selected, 実行 is enabled.
    ASSERT_TRUE(actions[1]->isEnabled());
    ui.answers.push_back(MsgAnswer::Yes);
    actions[1]->trigger();
    EXPECT_EQ(ui.shown.back().text, QStringLiteral("選択ファイルを実行します\r\nよろしいですか？"));
    // The action asks the same question as the run key, then the emulator records b.pex as
    // started.
    EXPECT_EQ(emu.image()->lastStarted, "b.pex");

    selectRows({0});
    ui.answers.push_back(MsgAnswer::Yes);
    actions[0]->trigger();
    EXPECT_EQ(ui.shown.back().text, QStringLiteral("選択ファイルを削除します\r\nよろしいですか？"));
    // a.pex is gone; exec.dat is the run request that the run above left on the device.
    EXPECT_EQ(deviceNames(), (QStringList{"b.pex", "exec.dat"}));
}

TEST_F(Panel, DeleteKeyReleaseOnTheList)
{
    ASSERT_TRUE(emu.start());
    link.writeFile(pcFile("a.pex", "a"));
    panel.refresh();
    selectRows({0});
    ui.answers.push_back(MsgAnswer::Yes);
    // The panel acts on the release of Delete, and does so here even with Shift held.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::ShiftModifier);
    QApplication::sendEvent(panel.deviceFileList(), &release);
    EXPECT_TRUE(deviceNames().isEmpty());
}

TEST_F(Panel, KeysOnAnEmptyListDoNothing)
{
    ASSERT_TRUE(emu.start());
    panel.refresh();
    panel.deleteSelectedFiles();
    // With no rows, nothing is selected or current, so neither action asks anything.
    panel.runCurrentFile();
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(Panel, DeleteFailureShowsTheErrorAndTheNameOnceForADeviceThatStopped)
{
    ASSERT_TRUE(emu.start({"--stop-after", "5"}));  // three sends, version and listing answer, then silence
    for (const char* name : {"a.pex", "b.pex", "c.pex"})
        link.writeFile(pcFile(name, "x"));
    panel.refresh();
    ASSERT_EQ(panel.deviceFileList()->topLevelItemCount(), 3);
    selectRows({0, 1, 2});
    ui.answers.push_back(MsgAnswer::Yes);
    panel.deleteSelectedFiles();
    // The first file that got no answer ends the run: one box, not one wait and box per file.
    ASSERT_EQ(ui.shown.size(), 2u);
    // ui.shown[0] is the Yes/No question; the one error box gives the timeout and the first file's
    // name.
    EXPECT_EQ(ui.shown[1].text, QStringLiteral("タイムアウト\r\na.pex"));
    // The error box uses the critical icon.
    EXPECT_EQ(ui.shown[1].icon, MsgIcon::Critical);
}

TEST_F(Panel, RunStartsTheProgramThroughTheLauncher)
{
    ASSERT_TRUE(emu.start());
    link.writeFile(pcFile("game.pex", "g"));
    writeBytes(withTrailingSeparator(executableDir()) + "exec.srf", "MOKUREN EXEC.SRF\nlauncher");
    panel.refresh();
    selectRows({0});
    ui.answers.push_back(MsgAnswer::Yes);
    panel.runCurrentFile();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("選択ファイルを実行します\r\nよろしいですか？"));
    EXPECT_EQ(ui.shown[0].detail, "game.pex");
    EXPECT_EQ(ui.shown[0].defaultButton, 2);
    auto image = emu.image();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->lastStarted, "game.pex");
    QByteArray request;
    // A return of 0 means the read succeeded.
    EXPECT_EQ(image->read("exec.dat", request), 0);
    // The request is "0,game.pex" followed by two CRLFs: 10 + 4 = 14 bytes, the size the list
    // shows for exec.dat below.
    EXPECT_EQ(request, "0,game.pex\r\n\r\n");
    // The request is written in the temporary folder, not beside the executable, so no exec.dat is
    // left there.
    EXPECT_FALSE(QFile::exists(withTrailingSeparator(executableDir()) + "exec.dat"));
    EXPECT_EQ(rows(), (QStringList{"game.pex=1", "exec.dat=14"}));  // refreshed: the request is there
}

// X acts only on a lower-case .pex with exec.srf beside the program; on
// anything else it does nothing and shows nothing. The menu has no 実行 for a
// file that is no program, and tells when exec.srf is missing.
TEST_F(Panel, XRunsOnlyALowerCasePexWithTheLauncherAndIsSilentOtherwise)
{
    ASSERT_TRUE(emu.start());
    for (const char* n : {"game.pex", "data.dat"})
        link.writeFile(pcFile(n, "x"));
    putRaw("UPPER.PEX", "u");
    putRaw("noext", "n");
    panel.refresh();
    ASSERT_EQ(panel.deviceFileList()->topLevelItemCount(), 4);
    const QString launcher = withTrailingSeparator(executableDir()) + "exec.srf";
    // launcher says whether exec.srf is present for the case.
    struct Case {
        const char* file;
        bool launcher;
        bool program;  // the menu offers 実行
    } cases[] = {
        {"data.dat", true, false}, {"UPPER.PEX", true, false}, {"noext", true, false},
        {"data.dat", false, false}, {"game.pex", false, true},
    };
    // The panel must be shown for the mouse and key clicks to reach the list's viewport.
    panel.show();
    for (const Case& c : cases) {
        // Each case starts with the launcher removed and writes it back only when the case needs
        // it.
        QFile::remove(launcher);
        if (c.launcher)
            writeBytes(launcher, "MOKUREN EXEC.SRF\nlauncher");
        QTreeWidget* list = panel.deviceFileList();
        const QList<QTreeWidgetItem*> found = list->findItems(c.file, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << c.file;
        list->setFocus();
        // A real click makes the row current and selected, as a user's click would, unlike
        // selectRows.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found[0]).center());
        ASSERT_EQ(list->currentItem(), found[0]) << c.file;
        ui.shown.clear();
        ui.answers.push_back(MsgAnswer::Yes);  // would it ask, it would go on
        QTest::keyClick(list, Qt::Key_X);
        EXPECT_TRUE(ui.shown.empty()) << c.file << ": " << ui.shownTexts().join('|').toStdString();
        EXPECT_TRUE(emu.image()->lastStarted.isEmpty()) << c.file;
        EXPECT_EQ(deviceNames().size(), 4) << c.file;  // no request sent either
        // Drops the unused Yes so it cannot answer a later box.
        ui.answers.clear();
        panel.showMenu(QPoint());
        EXPECT_EQ(panel.menu()->actions()[1]->isEnabled(), c.program) << c.file;
        // 削除 is enabled for any chosen file; only 実行 depends on the name.
        EXPECT_TRUE(panel.menu()->actions()[0]->isEnabled()) << c.file;
    }
    // The menu's 実行 on game.pex without exec.srf says why, naming where it belongs.
    panel.menu()->actions()[1]->trigger();
    // The last case left game.pex current with no exec.srf, so the trigger gives one box naming
    // where the launcher belongs under the program's folder.
    EXPECT_EQ(ui.shownTexts(), QStringList{QStringLiteral("起動用のファイル exec.srf が見つからない為、実行出来ません\r\n") +
                                           dirWithSeparator(program) + "exec.srf"});
    EXPECT_TRUE(emu.image()->lastStarted.isEmpty());
}

TEST_F(Panel, DroppedFilesAreSentAfterOneQuestion)
{
    ASSERT_TRUE(emu.start());
    QStringList files{pcFile("Z.PEX", "z"), pcFile("a.dat", "a"), pcFile("m.bin", "m")};
    // No answer is queued, yet the files are sent; the box's default button is 1, unlike the 2 of
    // delete and run.
    panel.sendFiles(files);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("ドロップされたファイルをP/ECEに転送します\r\nよろしいですか？"));
    EXPECT_EQ(ui.shown[0].detail, QStringLiteral("Z.PEX、a.dat、m.bin"));
    EXPECT_EQ(ui.shown[0].defaultButton, 1);
    // Names arrive lower-cased, as Z.PEX becomes z.pex, and in the order they were dropped.
    EXPECT_EQ(deviceNames(), (QStringList{"z.pex", "a.dat", "m.bin"}));
    EXPECT_EQ(rows().size(), 3);

    // A No to the next drop sends nothing.
    ui.answers.push_back(MsgAnswer::No);
    panel.sendFiles({pcFile("later.pex", "l")});
    EXPECT_EQ(deviceNames().size(), 3);
}

TEST_F(Panel, DropEventCarriesTheFileList)
{
    ASSERT_TRUE(emu.start());
    QMimeData data;
    // The drop carries one local file as a URL.
    data.setUrls({QUrl::fromLocalFile(pcFile("drop.pex", "d"))});
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Real drops arrive as spontaneous events, which a test cannot post; hand
    // the event to the panel's filter as Qt would.
    QObject& filter = panel;
    filter.eventFilter(panel.deviceFileList()->viewport(), &drop);
    EXPECT_EQ(deviceNames(), QStringList{"drop.pex"});
    QMimeData text;
    text.setText("not files");
    QDropEvent other(QPointF(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    // Data holding only text is no file list: no second box appears and nothing is sent.
    filter.eventFilter(panel.deviceFileList()->viewport(), &other);
    EXPECT_EQ(ui.shown.size(), 1u);
}

TEST_F(Panel, FullDeviceDuringADropShowsTheMessageAndGoesOn)
{
    // One free sector: the 5000-byte big.pex needs two and fails, while the 1-byte small.pex fits.
    ASSERT_TRUE(emu.start({"--sectors", "1"}));
    panel.sendFiles({pcFile("big.pex", QByteArray(5000, 'b')), pcFile("small.pex", "s")});
    // One question, then one critical box for the full device, after which the send goes on to
    // small.pex.
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(ui.shown[1].text, QStringLiteral("PFFS の容量が一杯でファイルを書き込めない"));
    EXPECT_EQ(ui.shown[1].detail, QStringLiteral("P/ECEの要らないファイルを削除して空きを作ってから、もう一度お試し下さい"));
    EXPECT_EQ(ui.shown[1].icon, MsgIcon::Critical);
    EXPECT_EQ(deviceNames(), QStringList{"small.pex"});
}

TEST_F(Panel, DeviceKilledDuringADropKeepsTheProgramWorking)
{
    ASSERT_TRUE(emu.start({"--stop-after", "0"}));
    QString file = pcFile("keep.pex", QByteArray(3000, 'k'));
    // A second thread kills the device 300 ms into the 3000-byte transfer, while sendFiles blocks
    // this thread.
    std::thread killer([this] {
        QThread::msleep(300);
        emu.killNow();
    });
    panel.sendFiles({file});
    // Joined before the checks so the kill has surely happened.
    killer.join();
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(ui.shown[1].text, QStringLiteral("P/ECEとの接続が切れました（ケーブルを確かめて下さい）\r\n") + file);
    // Either of the two advices may start the detail; both are accepted.
    EXPECT_TRUE(ui.shown[1].detail.startsWith(QStringLiteral("ケーブルを確かめてから、もう一度お試し下さい")) ||
                ui.shown[1].detail.startsWith(QStringLiteral("P/ECEの電源とケーブル")))
        << ui.shown[1].detail.toStdString();
    // The PC file is left as it was.
    EXPECT_EQ(readBytes(file), QByteArray(3000, 'k'));
    // After the lost link the panel shows the not-connected state.
    EXPECT_EQ(panel.freeSpaceLabel()->text(), QStringLiteral("未接続"));
}

TEST_F(Panel, XRunsTheFileCurrentWhenPressedNotATypeAheadMatch)
{
    ASSERT_TRUE(emu.start());
    for (const char* n : {"game.pex", "xevious.pex"})
        link.writeFile(pcFile(n, "p"));
    writeBytes(withTrailingSeparator(executableDir()) + "exec.srf", "MOKUREN EXEC.SRF\nlauncher");
    panel.refresh();
    selectRows({0});
    ui.answers.push_back(MsgAnswer::Yes);
    // Press and release are sent apart, with the text "x". Type-ahead on the press could make
    // xevious.pex current, but the file run must be game.pex, which was current when the key went
    // down.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
    QApplication::sendEvent(panel.deviceFileList(), &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, "x");
    QApplication::sendEvent(panel.deviceFileList(), &release);
    EXPECT_EQ(emu.image()->lastStarted, "game.pex");
}

TEST_F(Panel, UnwritableRunRequestStopsWithAMessage)
{
    ASSERT_TRUE(emu.start());
    link.writeFile(pcFile("game.pex", "g"));
    writeBytes(withTrailingSeparator(executableDir()) + "exec.srf", "MOKUREN EXEC.SRF\nlauncher");
    panel.refresh();
    selectRows({0});
    {
        // A temporary folder that cannot be made, whoever runs the test: a file stands in its way.
        const EnvironmentValue tmp("TMPDIR", pcFile("not-a-folder", "x").toLocal8Bit());
        // Runs while TMPDIR names a plain file, so the request cannot be written; the scope
        // restores TMPDIR right after.
        ui.answers.push_back(MsgAnswer::Yes);
        panel.runCurrentFile();
    }
    // The question, then one critical box; nothing is started and exec.dat never reaches the
    // device.
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_TRUE(ui.shown[1].text.startsWith(QStringLiteral("実行要求 exec.dat を書き込めませんでした")));
    EXPECT_EQ(ui.shown[1].icon, MsgIcon::Critical);
    EXPECT_TRUE(emu.image()->lastStarted.isEmpty());
    EXPECT_EQ(deviceNames(), QStringList{"game.pex"});  // no request sent either
}

TEST_F(Panel, FailedListingClearsTheFilesAndSaysSo)
{
    ASSERT_TRUE(emu.start());
    link.writeFile(pcFile("a.pex", "a"));
    panel.refresh();
    ASSERT_EQ(rows(), QStringList{"a.pex=1"});
    emu.kill();
    ASSERT_TRUE(emu.start({"--stop-after", "1"}));  // the version answers, the listing does not
    panel.refresh();
    // The failed listing empties the rows and the counts instead of keeping the earlier a.pex.
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(model.snapshot().listing.fileCount, 0);
    EXPECT_EQ(model.snapshot().listing.freeBytes, 0);
    // The free-space label gives the reason the listing failed.
    EXPECT_EQ(panel.freeSpaceLabel()->text(), QStringLiteral("ファイル一覧を取得できません: タイムアウト"));
}

// What no device says is shown as nothing read: no garbage version, no
// count beside the logo, no list that is shorter than the device's.
TEST_F(Panel, AReplyThatCannotBeReadShowsNothingOfIt)
{
    // Each case gives the two raw replies, the start the free-space label must have, and the
    // version label expected, which by default is Ver1.20.
    struct Case {
        const char* what;
        QByteArray version;
        QByteArray listing;
        QString label;
        const char* bios = "Ver1.20";
    } cases[] = {
        {"version 255.255 and 65535 files", scripted::version(0xFFFF, 65535), scripted::listing("  1 sectors (4096 bytes free)\n"),
         QStringLiteral("ファイル一覧を取得できません: P/ECEの答えを読めませんでした"), "Ver0.00"},
        {"a listing without its summary", scripted::version(0x114), scripted::listing("  0:       3 a.pex\n  1:       3 b.pex\n"),
         QStringLiteral("ファイル一覧を取得できません: P/ECEの一覧を読めませんでした")},
        {"free sectors of 2^32", scripted::version(0x114), scripted::listing("  4294967296 sectors (0 bytes free)\n"),
         QStringLiteral("ファイル一覧を取得できません: P/ECEの一覧を読めませんでした")},
    };
    for (const Case& c : cases) {
        // For its iteration only, the device answers the version request with c.version and any
        // other request with c.listing.
        ScriptedDevice device([&](const ScriptedRequest& r) {
            return ScriptedAnswer{r.op == devlink::Op::GetVersion ? c.version : c.listing};
        });
        // The third case's free count, 2^32, is one past the 32-bit range and must be refused as
        // an unreadable listing.
        panel.refreshButton()->click();
        EXPECT_EQ(panel.biosLabel()->text(), c.bios) << c.what;
        EXPECT_TRUE(panel.freeSpaceLabel()->text().startsWith(c.label)) << c.what << ": " << panel.freeSpaceLabel()->text().toStdString();
        // Nothing of an unreadable reply shows: no rows, and the count label and usage bar stay
        // hidden.
        EXPECT_TRUE(rows().isEmpty()) << c.what;
        EXPECT_FALSE(panel.fileCountLabel()->isVisibleTo(&panel)) << c.what;
        EXPECT_FALSE(panel.usageBar()->isVisibleTo(&panel)) << c.what;
    }
}

// A name's control bytes are drawn written out, never as what they would do.
TEST_F(Panel, ControlBytesInNamesAreShownWrittenOut)
{
    scripted::Files files;
    files.files = {{"a\x1b[2Jb.pex", "x"}, {"bel\x07.pex", "yy"}, {"tab\there", "z"}};
    ScriptedDevice device([&](const ScriptedRequest& r) { return files.answer(r); });
    panel.refreshButton()->click();
    // Control bytes are shown as \xNN escapes and a tab as \t; the sizes are the content lengths
    // (1, 2 and 1).
    EXPECT_EQ(rows(), (QStringList{"a\\x1b[2Jb.pex=1", "bel\\x07.pex=2", "tab\\there=1"}));
    // Checks every character of every row: none below 0x20, none from 0x7f to 0x9f, and none in
    // Unicode's format category.
    for (const QString& row : rows())
        for (const QChar c : row)
            EXPECT_FALSE(c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f) || c.category() == QChar::Other_Format)
                << row.toStdString();
}

// A listing longer than the first buffer is asked for again, whole: every
// file shows, and the free space from its own line.
TEST_F(Panel, ListingLongerThanTheFirstBufferShowsEveryFile)
{
    // Room for 400 files and 400 sectors; 300 one-byte files take 300 sectors, leaving 100, which
    // is 100 * 4096 = 409600 bytes.
    ASSERT_TRUE(emu.start({"--max-files", "400", "--sectors", "400"}));
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(link.writeFile(pcFile(QStringLiteral("file%1.dat").arg(i, 3, 10, QChar(u'0')), "d")).isDone());
    panel.refresh();
    const QStringList onDevice = deviceNames();
    ASSERT_EQ(onDevice.size(), 300);
    ASSERT_EQ(panel.deviceFileList()->topLevelItemCount(), 300);
    // The rows follow the device's order, one by one.
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(panel.deviceFileList()->topLevelItem(i)->text(0), onDevice[i]) << i;
    // The snapshot marks the listing as complete, read whole and not cut at the first buffer.
    EXPECT_TRUE(model.snapshot().listing.complete);
    EXPECT_EQ(model.snapshot().listing.freeSectors, 100);
    EXPECT_EQ(panel.freeSpaceLabel()->text(), "100 sectors ( 409600 bytes ) Free");
}

TEST_F(Panel, ANamedPipeDroppedIsRefusedUnopened)
{
    ASSERT_TRUE(emu.start());
    const QString pipe = dirWithSeparator(pc) + "pipe.pex";
    // mkfifo makes a named pipe, readable and writable by its owner only (0600).
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Opening it would wait for a writer that never comes.
    panel.sendFiles({pipe});
    // Refused before any question: the one box names the pipe as not a file and says nothing was
    // sent.
    EXPECT_EQ(ui.shownTexts(), QStringList{pipe + QStringLiteral("\r\nはファイルではないため転送できません\r\nファイルは転送されませんでした")});
    EXPECT_TRUE(deviceNames().isEmpty());
}

TEST_F(Panel, DropWithAFileThatIsNotThereOrCannotBeNamedSendsNothing)
{
    ASSERT_TRUE(emu.start());
    const QString gone = dirWithSeparator(pc) + "gone.pex";
    // This name is longer than the 24 bytes a device name may have.
    const QString longName = pcFile("a-name-longer-than-the-device-takes.pex", "l");
    const QString folder = dirWithSeparator(pc) + "folder";
    // Makes a folder, which cannot be sent as a file.
    QDir().mkpath(folder);
    struct Case {
        QString bad;
        QString why;
    } cases[] = {
        {gone, QStringLiteral("はファイルではないため転送できません")},
        {folder, QStringLiteral("はファイルではないため転送できません")},
        {longName, QStringLiteral("はP/ECEに転送できません。「a-name-longer-than-the-device-takes.pex」: "
                                  "ファイル名が長すぎます（P/ECEのファイル名は24バイトまで）")},
        {pcFile("a:b.pex", "c"), QStringLiteral("はP/ECEに転送できません。「a:b.pex」: ファイル名に「:」が含まれています")},
        {pcFile("trailing.pex ", "t"), QStringLiteral("はP/ECEに転送できません。「trailing.pex 」: ファイル名に空白が含まれています")},
    };
    // Each case pairs a good file with a bad one; the bad one stops the whole drop.
    for (const Case& c : cases) {
        ui.shown.clear();
        panel.sendFiles({pcFile("here.pex", "h"), c.bad});
        // Checked before the question: nothing asked, nothing sent, the file named.
        EXPECT_EQ(ui.shownTexts(),
                  QStringList{c.bad + QStringLiteral("\r\n") + c.why + QStringLiteral("\r\nファイルは転送されませんでした")});
        // Even here.pex, which is valid, is not sent.
        EXPECT_TRUE(deviceNames().isEmpty());
    }
}

// Once the list scrolls, every size still shows whole, right-aligned, and
// the names give way.
TEST_F(Panel, SizesKeepEveryDigitWhenTheListScrolls)
{
    ASSERT_TRUE(emu.start({"--sectors", "512"}));
    for (int i = 0; i < 30; ++i)
        link.writeFile(pcFile(QStringLiteral("file%1.dat").arg(i, 2, 10, QChar('0')), QByteArray(12000 + i, 'x')));
    // The panel is small enough that 30 rows need the vertical scroll bar.
    panel.resize(233, 217);
    panel.show();
    panel.refresh();
    QTreeWidget* list = panel.deviceFileList();
    ASSERT_EQ(list->topLevelItemCount(), 30);
    // Waits up to 2000 ms for the scroll bar to appear.
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->verticalScrollBar()->isVisible(); }, 2000));
    // The widest size is 12029 (12000 + 29); column 1 must fit it plus a 6-pixel margin.
    const int needed = list->fontMetrics().horizontalAdvance(QStringLiteral("12029"));
    EXPECT_GE(list->columnWidth(1), needed + 6);
    // Both columns together fit inside the viewport, so the name column is the one that gives way.
    EXPECT_LE(list->columnWidth(0) + list->columnWidth(1), list->viewport()->width());
    EXPECT_TRUE(list->topLevelItem(0)->textAlignment(1) & Qt::AlignRight);
    EXPECT_EQ(list->topLevelItem(29)->text(1), "12029");
}

// Focus coming to the list makes a file current, not chosen: Delete and X
// then do nothing; Space chooses it as in any list.
TEST_F(Panel, FocusAloneChoosesNoDeviceFile)
{
    ASSERT_TRUE(emu.start());
    writeBytes(withTrailingSeparator(executableDir()) + "exec.srf", "MOKUREN EXEC.SRF\nlauncher");
    for (const char* n : {"a.pex", "b.dat"})
        link.writeFile(pcFile(n, n));
    panel.refresh();
    panel.show();
    panel.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    panel.refreshButton()->setFocus();
    // Backtab from the refresh button brings focus back to the list.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), panel.deviceFileList());
    QTest::keyClick(panel.deviceFileList(), Qt::Key_Delete);
    QTest::keyClick(panel.deviceFileList(), Qt::Key_X);
    EXPECT_TRUE(ui.shown.empty());
    // Focus made a row current but selected none, so neither Delete nor X did anything.
    EXPECT_TRUE(emu.image()->lastStarted.isEmpty());

    // Space selects the current row.
    QTest::keyClick(panel.deviceFileList(), Qt::Key_Space);
    ASSERT_EQ(panel.deviceFileList()->selectedItems().size(), 1);
    // The No answer lets the question show while keeping both files.
    ui.answers.push_back(MsgAnswer::No);
    QTest::keyClick(panel.deviceFileList(), Qt::Key_Delete);
    EXPECT_EQ(ui.shownTexts(), QStringList{QStringLiteral("選択ファイルを削除します\r\nよろしいですか？")});
    EXPECT_EQ(deviceNames(), (QStringList{"a.pex", "b.dat"}));
}

// Files dropped onto a list longer than it shows are scrolled into view once sent.
TEST_F(Panel, DroppedFilesShowOnceSent)
{
    ASSERT_TRUE(emu.start());
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(link.writeFile(pcFile(QStringLiteral("file%1.dat").arg(i, 2, 10, QChar('0')), "x")).isDone());
    panel.resize(233, 217);
    panel.show();
    panel.refresh();
    QTreeWidget* list = panel.deviceFileList();
    // The drop question is answered Yes.
    ui.answers.push_back(MsgAnswer::Yes);
    panel.sendFiles({pcFile("new1.dat", "n"), pcFile("new2.dat", "n")});
    ASSERT_EQ(list->topLevelItemCount(), 32);
    // Rows 30 and 31 lie wholly inside the viewport, so the list scrolled to the sent files.
    for (int row : {30, 31}) {
        const QRect rect = list->visualItemRect(list->topLevelItem(row));
        EXPECT_TRUE(list->viewport()->rect().contains(rect)) << list->topLevelItem(row)->text(0).toStdString();
    }
}

// Many files are named up to ten, then how many more.
TEST_F(Panel, AQuestionAboutManyFilesNamesTenAndCountsTheRest)
{
    ASSERT_TRUE(emu.start());
    QStringList names;
    for (int i = 1; i <= 12; ++i) {
        names << QStringLiteral("f%1.dat").arg(i, 2, 10, QLatin1Char('0'));
        ASSERT_TRUE(link.writeFile(pcFile(names.back(), "x")).isDone());
    }
    panel.refresh();
    panel.deviceFileList()->selectAll();
    panel.deleteSelectedFiles();  // default answer: No
    ASSERT_EQ(ui.shown.size(), 1u);
    // Twelve chosen files: the detail names f01 to f10, then counts the other 2.
    EXPECT_EQ(ui.shown[0].detail, names.mid(0, 10).join(QStringLiteral("、")) + QStringLiteral("、ほか 2 件"));
    EXPECT_EQ(deviceNames().size(), 12);
}

// PCへコピー...: the selected files land whole in the folder chosen; files of
// the same name there are asked about, and kept unless the user says so.
TEST_F(Panel, CopyToPcTakesWholeFilesAndAsksAboutTheUsersOwn)
{
    ASSERT_TRUE(emu.start());
    // putRaw returns 0 when the file is stored.
    ASSERT_EQ(putRaw("a.dat", QByteArray(5000, 'a')), 0);
    ASSERT_EQ(putRaw("b.dat", QByteArray(10, 'b')), 0);
    ASSERT_EQ(putRaw("c.dat", QByteArray(10, 'c')), 0);
    panel.refresh();
    QTemporaryDir pc;
    const QString folder = pc.path();
    // A file of the user's own with b.dat's name, which the copy must ask about.
    writeBytes(folder + "/b.dat", "mine");
    struct Case {
        std::optional<MsgAnswer> answer;  // to the question about b.dat
        QByteArray b;                     // b.dat afterwards
        QString told;                     // the last box
    } cases[] = {
        {MsgAnswer::Cancel, "mine", QString()},
        {MsgAnswer::No, "mine", QStringLiteral("2 個のファイルをPCへコピーしました\r\n") + folder},
        {MsgAnswer::Yes, QByteArray(10, 'b'), QStringLiteral("3 個のファイルをPCへコピーしました\r\n") + folder},
    };
    for (const Case& c : cases) {
        // a.dat and c.dat are removed so each case copies them afresh, while b.dat keeps what the
        // previous case left.
        QFile::remove(folder + "/a.dat");
        QFile::remove(folder + "/c.dat");
        ui.shown.clear();
        panel.deviceFileList()->selectAll();
        // The folder chooser will return this folder.
        ui.folders.push_back(folder);
        ui.answers.push_back(*c.answer);
        panel.copySelectedToPc();
        ASSERT_GE(ui.shown.size(), 1u);
        // The question names the folder that holds the clash.
        EXPECT_EQ(ui.shown[0].text, QStringLiteral("コピー先に同じ名前のファイルがあります\r\n") + folder +
                                        QStringLiteral("\r\n置き換えますか？"));
        // The detail begins with the clashing name, b.dat.
        EXPECT_TRUE(ui.shown[0].detail.startsWith("b.dat\r\n")) << ui.shown[0].detail.toStdString();
        EXPECT_EQ(readBytes(folder + "/b.dat"), c.b);
        // Cancel stops the whole copy; No skips only b.dat; Yes replaces it.
        const bool copied = *c.answer != MsgAnswer::Cancel;
        EXPECT_EQ(QFile::exists(folder + "/a.dat"), copied);
        if (copied) {
            EXPECT_EQ(readBytes(folder + "/a.dat"), QByteArray(5000, 'a'));
            EXPECT_EQ(ui.shown.back().text, c.told);
        } else {
            EXPECT_EQ(ui.shown.size(), 1u);
        }
    }
    // Three files and no leftovers, counting hidden ones.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 3);  // nothing left over
    // The chooser is offered the folder used last time.
    EXPECT_EQ(ui.folderRequests.back().initialFolder, folder);  // offered again
}

// A link at a copied file's name is replaced by the file; what it pointed to
// (here a read-only file of the user's) stays as it was.
TEST_F(Panel, CopyToPcReplacesALinkNotWhatItPointsTo)
{
    ASSERT_TRUE(emu.start());
    ASSERT_EQ(putRaw("b.dat", QByteArray(10, 'b')), 0);
    panel.refresh();
    QTemporaryDir pc;
    const QString folder = pc.path();
    writeBytes(folder + "/precious.txt", "precious");
    // The link's target is made read-only for its owner.
    ASSERT_TRUE(QFile::setPermissions(folder + "/precious.txt", QFile::ReadOwner));
    ASSERT_TRUE(QFile::link(folder + "/precious.txt", folder + "/b.dat"));
    panel.deviceFileList()->selectAll();
    ui.folders.push_back(folder);
    ui.answers.push_back(MsgAnswer::Yes);  // replace b.dat
    panel.copySelectedToPc();
    EXPECT_EQ(ui.shown.back().text, QStringLiteral("1 個のファイルをPCへコピーしました\r\n") + folder);
    // b.dat is now a plain file holding the device's bytes, not the link.
    EXPECT_FALSE(QFileInfo(folder + "/b.dat").isSymLink());
    EXPECT_EQ(readBytes(folder + "/b.dat"), QByteArray(10, 'b'));
    EXPECT_EQ(readBytes(folder + "/precious.txt"), "precious");
    // The target keeps both its content and its read-only state.
    EXPECT_EQ(QFileInfo(folder + "/precious.txt").permissions() & QFile::WriteOwner, QFile::Permissions());
}

// A device that hangs up during the copy: the files it finished are whole,
// the one it was on is not there at all, and the box says so and what to do.
TEST_F(Panel, ACopyCutShortLeavesWholeFilesOnly)
{
    ASSERT_TRUE(emu.start({"--drop-after", "5"}));  // the two files put, version, listing, a.dat; then it hangs up
    ASSERT_EQ(putRaw("a.dat", QByteArray(5000, 'a')), 0);
    ASSERT_EQ(putRaw("b.dat", QByteArray(9000, 'b')), 0);
    panel.refresh();
    QTemporaryDir pc;
    panel.deviceFileList()->selectAll();
    ui.folders.push_back(pc.path());
    panel.copySelectedToPc();
    // a.dat, finished before the hang-up, is whole.
    EXPECT_EQ(readBytes(pc.path() + "/a.dat"), QByteArray(5000, 'a'));
    // b.dat, cut short, is absent, and no partial or temporary file remains.
    EXPECT_EQ(QDir(pc.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.dat"});
    ASSERT_GE(ui.shown.size(), 1u);
    // The box ends with the path of the file that was cut short.
    EXPECT_TRUE(ui.shown[0].text.endsWith(pc.path() + "/b.dat")) << ui.shown[0].text.toStdString();
    EXPECT_FALSE(ui.shown[0].detail.isEmpty());
}

// Dragged out, the selected files go as copies the file manager can read.
TEST_F(Panel, ADragOutCarriesCopiesOfTheSelectedFiles)
{
    ASSERT_TRUE(emu.start());
    ASSERT_EQ(putRaw("game.pex", QByteArray(3000, 'g')), 0);
    ASSERT_EQ(putRaw("save.dat", QByteArray(20, 's')), 0);
    panel.refresh();
    EXPECT_EQ(panel.dragData(), nullptr);  // nothing selected
    panel.deviceFileList()->topLevelItem(1)->setSelected(true);
    // The test takes ownership of the returned data.
    std::unique_ptr<QMimeData> data(panel.dragData());
    ASSERT_TRUE(data);
    const QList<QUrl> urls = data->urls();
    ASSERT_EQ(urls.size(), 1);
    EXPECT_EQ(QFileInfo(urls[0].toLocalFile()).fileName(), "save.dat");
    // The URL points to a local copy named as on the device and holding its bytes.
    EXPECT_EQ(readBytes(urls[0].toLocalFile()), QByteArray(20, 's'));
    // A later drag takes fresh copies; the earlier ones go with their folder.
    const QString earlier = urls[0].toLocalFile();
    // Row 0 joins the selection, so the next drag carries both files.
    panel.deviceFileList()->topLevelItem(0)->setSelected(true);
    std::unique_ptr<QMimeData> both(panel.dragData());
    ASSERT_TRUE(both);
    EXPECT_EQ(both->urls().size(), 2);
    // Making the new drag removed the earlier copy.
    EXPECT_FALSE(QFile::exists(earlier));
    // The first URL is game.pex, with all 3000 bytes.
    EXPECT_EQ(readBytes(both->urls()[0].toLocalFile()), QByteArray(3000, 'g'));
}
