#include "ui/backup/backupdialog.h"
#include "backup/backupoptions.h"
#include "backup/backuprun.h"
#include "backup/backupsets.h"
#include "support/devicefixture.h"
#include "support/scripteddevice.h"
#include "ui/support/fakeui.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QSpinBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>
#include <QStyle>
#include <QAbstractItemView>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QPushButton>
#include <QRadioButton>

#include <atomic>
#include <functional>

namespace {

class Backup : public DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        ASSERT_TRUE(base.isValid());
        settings = resetProgramState(program);
        settings.baseDir = dirWithSeparator(base);
    }
    // Files on the device, by name.
    void deviceFiles(std::initializer_list<std::pair<const char*, QByteArray>> files)
    {
        for (const auto& [name, bytes] : files)
            ASSERT_TRUE(link.writeFile(pcFile(name, bytes)).isDone()) << name;
    }
    QString folder(const QString& rel = "backup/") const { return dirWithSeparator(base) + rel; }
    // Every file below a folder, relative, sorted; the backups' own record aside.
    static QStringList filesUnder(const QString& dir)
    {
        QStringList found;
        QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << QDir(dir).relativeFilePath(it.next());
        found.removeAll(".mokuren-backup");
        found.sort();
        return found;
    }
    // Runs the dialog: the option, the folder, "実行", and the answer to the question.
    void runDialog(bool restore, const QString& target, MsgAnswer answer = MsgAnswer::Ok)
    {
        BackupDialog dialog(settings, link);
        (restore ? dialog.restoreOption() : dialog.backupOption())->setChecked(true);
        dialog.folderEdit()->setText(target);
        ui.answers.push_back(answer);
        dialog.runButton()->click();
        lastLog = dialog.progressLog()->toPlainText().split('\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir base;
    Settings settings;
    QStringList lastLog;

    FakeUi ui;
};

}  // namespace

TEST_F(Backup, OptionsDefaultAndRoundTrip)
{
    BackupOptions options = readBackupOptions(settings);
    EXPECT_TRUE(options.skipStartup && options.clearDevice && options.clearFolder);
    EXPECT_EQ(options.folder, settings.baseDir + "SYSTEM" + kSep + "BACKUP" + kSep);
    writeBackupOptions(settings, {false, true, false, "/x/y/"});
    EXPECT_EQ(readBytes(settings.iniPath), "[BACKUP]\r\nOPT1=0\r\nOPT2=1\r\nOPT3=0\r\nDIR=/x/y/\r\n");
    options = readBackupOptions(settings);
    EXPECT_FALSE(options.skipStartup);
    EXPECT_TRUE(options.clearDevice);
    EXPECT_FALSE(options.clearFolder);
    EXPECT_EQ(options.folder, "/x/y/");
    writeIni("BACKUP", "OPT1", "x", settings.iniPath);
    EXPECT_TRUE(readBackupOptions(settings).skipStartup);
}

TEST_F(Backup, DialogLayoutAndStartStates)
{
    writeBackupOptions(settings, {true, false, true, "/saved/"});
    BackupDialog dialog(settings, link);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("全ファイル転送"));
    // As drawn, grown by two rows: the dated backups' below the backup's box, the set's below the restore's.
    EXPECT_EQ(dialog.size(), QSize(281, 248));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    struct Place {
        const char* what;
        QWidget* widget;
        QRect rect;
    } places[] = {
        {"backup frame", dialog.backupFrame(), {8, 8, 265, 81}},
        {"backup", dialog.backupOption(), {8, 0, 89, 17}},  // in its frame: at 16, 8 in the dialog
        {"clear folder", dialog.clearFolderBox(), {8, 16, 249, 17}},
        {"dated", dialog.datedBox(), {8, 36, 249, 17}},
        {"prune", dialog.pruneBox(), {24, 56, 133, 17}},
        {"keep", dialog.keepSpin(), {160, 54, 49, 21}},
        {"restore frame", dialog.restoreFrame(), {8, 96, 265, 89}},
        {"restore", dialog.restoreOption(), {8, 0, 65, 17}},  // at 16, 96
        {"skip startup", dialog.skipStartupBox(), {8, 16, 153, 17}},
        {"clear device", dialog.clearDeviceBox(), {8, 32, 233, 25}},
        {"set", dialog.setChoice(), {96, 60, 161, 21}},
        {"label", dialog.folderLabel(), {8, 194, 49, 17}},
        {"folder", dialog.folderEdit(), {56, 192, 193, 18}},
        {"browse", dialog.browseFolderButton(), {252, 192, 21, 18}},
        {"run", dialog.runButton(), {16, 216, 97, 25}},
        {"cancel", dialog.cancelButton(), {160, 216, 97, 25}},
        // During a run: the bar and the count over the options, the names below them.
        {"bar", dialog.progressBar(), {8, 6, 265, 16}},
        {"count", dialog.progressCount(), {8, 24, 265, 17}},
        {"log", dialog.progressLog(), {0, 44, 281, 168}},
    };
    for (const Place& p : places)
        EXPECT_EQ(p.widget->geometry(), p.rect) << p.what;
    EXPECT_EQ(dialog.folderLabel()->text(), QStringLiteral("保存先："));
    EXPECT_EQ(dialog.runButton()->text(), QStringLiteral("実行"));
    EXPECT_TRUE(dialog.backupOption()->isChecked());
    EXPECT_TRUE(dialog.clearFolderBox()->isEnabled());
    EXPECT_FALSE(dialog.skipStartupBox()->isEnabled());
    EXPECT_FALSE(dialog.clearDeviceBox()->isEnabled());
    EXPECT_TRUE(dialog.skipStartupBox()->isChecked());
    EXPECT_FALSE(dialog.clearDeviceBox()->isChecked());
    EXPECT_EQ(dialog.folderEdit()->text(), "/saved/");
    EXPECT_FALSE(dialog.progressLog()->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.datedBox()->isChecked());  // off until chosen
    EXPECT_FALSE(dialog.pruneBox()->isEnabled());
    dialog.restoreOption()->setChecked(true);
    EXPECT_FALSE(dialog.clearFolderBox()->isEnabled());
    EXPECT_FALSE(dialog.datedBox()->isEnabled());
    EXPECT_TRUE(dialog.skipStartupBox()->isEnabled() && dialog.clearDeviceBox()->isEnabled());
    EXPECT_TRUE(dialog.skipStartupBox()->isChecked());  // ticks stay as they are
}

TEST_F(Backup, TheFolderCanBeChosenWithABrowser)
{
    writeBackupOptions(settings, {true, false, true, "/saved/"});
    BackupDialog dialog(settings, link);
    dialog.show();
    ui.folders.push_back(QString());  // cancelled: the field stays
    QTest::mouseClick(dialog.browseFolderButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.folderEdit()->text(), "/saved/");
    ui.folders.push_back("/chosen/folder");
    QTest::mouseClick(dialog.browseFolderButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.folderEdit()->text(), "/chosen/folder");
    ASSERT_EQ(ui.folderRequests.size(), 2u);
    EXPECT_EQ(ui.folderRequests[0].initialFolder, "/saved/");
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(Backup, AnsweringCancelStillStoresTheOptionsButTheButtonDoesNot)
{
    ASSERT_TRUE(emu.start());
    runDialog(false, folder("somewhere/else"), MsgAnswer::Cancel);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("実行します、よろしいですか？"));
    EXPECT_EQ(ui.shown[0].buttons, MsgButtons::OkCancel);
    EXPECT_EQ(ui.shown[0].icon, MsgIcon::Question);
    EXPECT_EQ(readIni("BACKUP", "DIR", "", settings.iniPath), folder("somewhere/else/"));
    EXPECT_FALSE(QFileInfo::exists(folder("somewhere")));

    const QByteArray before = readBytes(settings.iniPath);
    BackupDialog dialog(settings, link);
    dialog.folderEdit()->setText("/changed/");
    dialog.cancelButton()->click();
    EXPECT_EQ(readBytes(settings.iniPath), before);
}

TEST_F(Backup, EmptyFolderIsRefusedBeforeAnythingIsStored)
{
    ASSERT_TRUE(emu.start());
    runDialog(false, "  ");
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].icon, MsgIcon::Exclamation);
    EXPECT_FALSE(QFile::exists(settings.iniPath));
}

TEST_F(Backup, BackupMakesTheFolderChainAndCopiesEveryFile)
{
    ASSERT_TRUE(emu.start());
    deviceFiles({{"game.pex", QByteArray(5000, 'g')}, {"save.dat", "s"}, {"startup.pex", "boot"}});
    const QString target = folder("deep/er/still/backup");
    runDialog(false, target);
    EXPECT_EQ(ui.shownTexts().last(), QStringLiteral("バックアップが完了しました"));
    EXPECT_EQ(ui.shown.back().icon, MsgIcon::Information);
    EXPECT_EQ(filesUnder(target), (QStringList{"game.pex", "save.dat", "startup.pex"}));
    EXPECT_EQ(readBytes(target + "/game.pex"), QByteArray(5000, 'g'));
    EXPECT_EQ(lastLog, (QStringList{"game.pex", "save.dat", "startup.pex"}));
    EXPECT_EQ(readIni("BACKUP", "DIR", "", settings.iniPath), target + kSep);
}

TEST_F(Backup, ClearingTheFolderFirstOrNot)
{
    ASSERT_TRUE(emu.start());
    deviceFiles({{"a.pex", "a"}});
    writeBytes(folder() + "old.dat", "old");
    writeBytes(folder() + "sub/inner.dat", "inner");
    // A link inside the folder goes as a link: what it points to stays.
    QTemporaryDir elsewhere;
    writeBytes(dirWithSeparator(elsewhere) + "precious.txt", "keep");
    ASSERT_TRUE(QFile::link(elsewhere.path(), folder() + "link"));
    writeBackupOptions(settings, {true, true, false, folder()});
    runDialog(false, folder());
    EXPECT_EQ(filesUnder(folder()), (QStringList{"a.pex", "old.dat", "sub/inner.dat"}));
    // Clearing removes what backups put there and the device no longer has:
    // never the user's own files, folders or links.
    link.deleteFile("a.pex");
    deviceFiles({{"b.pex", "b"}});
    writeBackupOptions(settings, {true, true, true, folder()});
    runDialog(false, folder());
    EXPECT_EQ(filesUnder(folder()), (QStringList{"b.pex", "old.dat", "sub/inner.dat"}));
    EXPECT_TRUE(QFileInfo(folder() + "link").isSymLink());
    EXPECT_EQ(readBytes(dirWithSeparator(elsewhere) + "precious.txt"), "keep");
    const BackupFolder seen = inspectBackupFolder(folder());
    EXPECT_EQ(seen.ours, QStringList{"b.pex"});
    EXPECT_EQ(seen.others, (QStringList{"link", "old.dat", "sub"}));
}

TEST_F(Backup, DeviceLostAtTheStartLeavesTheOldBackup)
{
    writeBytes(folder() + "old.dat", "old");
    runDialog(false, folder());  // no device at all
    EXPECT_EQ(ui.shownTexts().last(), QStringLiteral("P/ECEが接続されていない為、実行出来ませんでした"));
    EXPECT_EQ(ui.shown.back().icon, MsgIcon::Critical);
    EXPECT_EQ(filesUnder(folder()), QStringList{"old.dat"});

    ASSERT_TRUE(emu.start({"--stop-after", "1"}));  // the version answers, the listing does not
    ui.shown.clear();
    runDialog(false, folder());
    EXPECT_TRUE(ui.shownTexts().last().startsWith(QStringLiteral("バックアップは完了しませんでした。保存先は前のままです\r\n")))
        << ui.shownTexts().last().toStdString();
    EXPECT_EQ(filesUnder(folder()), QStringList{"old.dat"});
}

// A backup cut by the device leaves the previous complete backup exactly as
// it was, and says it did not complete and which files did not come.
TEST_F(Backup, ACutBackupLeavesThePreviousOneAsItWas)
{
    for (const char* fault : {"--stop-after", "--drop-after"}) {
        QDir(folder()).removeRecursively();
        emu.kill();
        ASSERT_TRUE(emu.start());
        QFile::remove(emu.imagePath());
        deviceFiles({{"a.dat", QByteArray(3000, 'a')}, {"b.dat", QByteArray(3000, 'b')}, {"c.dat", "c"}});
        runDialog(false, folder());  // a complete backup first
        ASSERT_EQ(filesUnder(folder()), (QStringList{"a.dat", "b.dat", "c.dat"}));
        link.writeFile(pcFile("a.dat", "new a"));
        emu.kill();
        ASSERT_TRUE(emu.start({fault, "3"}));  // version, listing, first file; then nothing
        ui.shown.clear();
        writeBackupOptions(settings, {true, true, true, folder()});
        runDialog(false, folder());
        EXPECT_EQ(ui.shownTexts().last(), QStringLiteral("バックアップは完了しませんでした。保存先は前のままです\r\n") + folder() +
                                              QStringLiteral("\r\n届かなかったファイル: b.dat、c.dat"))
            << fault;
        EXPECT_EQ(filesUnder(folder()), (QStringList{"a.dat", "b.dat", "c.dat"})) << fault;
        EXPECT_EQ(readBytes(folder() + "a.dat"), QByteArray(3000, 'a')) << fault;  // not the new one: all or nothing
        EXPECT_EQ(readIni("BACKUP", "OPT1", "", settings.iniPath), "1");
    }
}

TEST_F(Backup, ADeviceThatStopsAnsweringEndsTheRunAtTheFirstFileWithoutAnAnswer)
{
    ASSERT_TRUE(emu.start());
    deviceFiles({{"a.dat", "a"}, {"b.dat", "b"}, {"c.dat", "c"}, {"d.dat", "d"}});
    emu.kill();
    ASSERT_TRUE(emu.start({"--stop-after", "3"}));  // version, listing, a.dat; then silence
    QStringList tried;
    const RunResult saved = backupDevice(link, folder(), false, [&](const QString& name) { tried << name; });
    EXPECT_EQ(saved.outcome, RunOutcome::Incomplete);
    EXPECT_EQ(saved.notDone, (QStringList{"b.dat", "c.dat", "d.dat"}));  // b.dat got no answer; the rest never went
    EXPECT_EQ(tried, (QStringList{"a.dat", "b.dat"}));                   // not tried once the device stopped
    EXPECT_FALSE(QFileInfo::exists(folder()));                            // made for the run, gone with it

    emu.kill();
    ASSERT_TRUE(emu.start({"--stop-after", "3"}));  // version, listing, one file; then silence
    tried.clear();
    for (const char* name : {"a.dat", "e.dat", "f.dat", "g.dat"})
        writeBytes(folder() + name, name);
    const RunResult restored = restoreDevice(link, folder(), false, false, [&](const QString& name) { tried << name; });
    EXPECT_EQ(restored.outcome, RunOutcome::SomeFailed);
    EXPECT_EQ(restored.notDone, (QStringList{"e.dat", "f.dat", "g.dat"}));
    EXPECT_EQ(tried, (QStringList{"a.dat", "e.dat"}));
    EXPECT_TRUE(restored.linkLost);
    EXPECT_EQ(restored.deviceHolds, -1);  // silent still: what it holds cannot be read
    EXPECT_EQ(runOutcomeText(restored, false, folder()),
              QStringLiteral("P/ECEとの接続が切れたため、リストアは途中で止まりました\r\n"
                             "転送できなかったファイル: e.dat、f.dat、g.dat\r\n"
                             "P/ECEに今あるファイルは読めませんでした\r\n"
                             "P/ECEをつなぎ直してから、もう一度リストアして下さい"));
}

TEST_F(Backup, RestoreSkipsStartupInAnyCaseAndSendsInNameOrder)
{
    ASSERT_TRUE(emu.start());
    for (const char* name : {"zeta.dat", "Alpha.pex", "STARTUP.PEX", "beta.dat"})
        writeBytes(folder() + name, name);
    writeBytes(folder() + ".hidden", "h");
    writeBackupOptions(settings, {true, false, true, folder()});
    runDialog(true, folder());
    // The hidden file is no device file: it is named as left out.
    EXPECT_EQ(ui.shownTexts().last(), QStringLiteral("リストアは隠しファイルを除いて完了しました\r\n"
                                                     "リストアしなかったファイル（隠しファイル）: .hidden"));
    EXPECT_EQ(ui.shown.back().icon, MsgIcon::Exclamation);
    EXPECT_EQ(deviceNames(), (QStringList{"alpha.pex", "beta.dat", "zeta.dat"}));
    EXPECT_EQ(lastLog, (QStringList{"Alpha.pex", "beta.dat", "zeta.dat"}));

    writeBackupOptions(settings, {false, false, true, folder()});
    runDialog(true, folder());
    EXPECT_TRUE(deviceNames().contains("startup.pex"));
}

TEST_F(Backup, RestoreClearsTheDeviceButStartupFirst)
{
    ASSERT_TRUE(emu.start());
    deviceFiles({{"old1.pex", "1"}, {"startup.pex", "boot"}, {"old2.dat", "2"}});
    writeBytes(folder() + "new.pex", "n");
    writeBackupOptions(settings, {true, true, true, folder()});
    runDialog(true, folder());
    EXPECT_EQ(deviceNames(), (QStringList{"startup.pex", "new.pex"}));
    EXPECT_EQ(lastLog, (QStringList{QStringLiteral("P/ECE内ファイル削除完了."), "new.pex"}));
}

TEST_F(Backup, RestoreWithNothingToRestoreLeavesTheDeviceAlone)
{
    ASSERT_TRUE(emu.start());
    deviceFiles({{"keep.pex", "k"}});
    QDir().mkpath(folder("empty"));
    for (const QString& target : {folder("empty"), folder("missing")}) {
        ui.shown.clear();
        writeBackupOptions(settings, {true, true, true, target});
        runDialog(true, target);
        EXPECT_TRUE(ui.shownTexts().last().startsWith(QStringLiteral("保存先にリストアするファイルが無い為"))) << target.toStdString();
        EXPECT_EQ(deviceNames(), QStringList{"keep.pex"});
    }
}

TEST_F(Backup, FullDeviceDuringARestoreIsReported)
{
    ASSERT_TRUE(emu.start({"--sectors", "2", "--max-files", "2"}));
    for (const char* name : {"a.dat", "b.dat", "c.dat"})
        writeBytes(folder() + name, QByteArray(100, 'x'));
    writeBytes(folder() + "big.dat", QByteArray(9000, 'x'));
    writeBackupOptions(settings, {true, false, true, folder()});
    runDialog(true, folder());
    EXPECT_EQ(ui.shownTexts().last(),
              QStringLiteral("一部のファイルでエラーが発生しました\r\n転送できなかったファイル: big.dat、c.dat"));
    EXPECT_EQ(deviceNames(), (QStringList{"a.dat", "b.dat"}));
}

// With clearing, everything is checked before the first file is deleted: a
// folder that cannot go back whole leaves the device as it was.
TEST_F(Backup, RestoreThatCannotGoBackWholeDeletesNothing)
{
    ASSERT_TRUE(emu.start());
    deviceFiles({{"keep.pex", "k"}, {"startup.pex", "s"}});
    QTemporaryDir outside;
    writeBytes(outside.path() + "/target.dat", "t");
    struct Case {
        const char* what;
        std::function<void(const QString&)> fill;
        const char* named;
    } cases[] = {
        {"too many files", [](const QString& dir) {
             for (int i = 0; i < 120; ++i)
                 writeBytes(dir + QStringLiteral("f%1.dat").arg(i, 3, 10, QChar(u'0')), "x");
         }, "P/ECEに入りきりません"},
        {"too large", [](const QString& dir) { writeBytes(dir + "big.dat", QByteArray(700 * 1024, 'b')); },
         "P/ECEに入りきりません"},
        {"a link", [&](const QString& dir) { QFile::link(outside.path() + "/target.dat", dir + "link.dat"); },
         "リンクや特殊なファイルはリストア出来ません"},
        {"a name the device refuses", [](const QString& dir) { writeBytes(dir + "a-name-far-too-long-for-it.dat", "n"); },
         "P/ECEのファイル名に出来ません"},
    };
    for (const Case& c : cases) {
        const QString dir = folder(QString::fromLatin1(c.what).replace(' ', '-') + "/");
        writeBytes(dir + "fine.dat", "f");
        c.fill(dir);
        const RunResult result = restoreDevice(link, dir, false, true, [](const QString&) {});
        EXPECT_EQ(result.outcome, RunOutcome::Refused) << c.what;
        EXPECT_TRUE(result.refusal.contains(QString::fromUtf8(c.named))) << c.what << ": " << result.refusal.toStdString();
        EXPECT_EQ(deviceNames(), (QStringList{"keep.pex", "startup.pex"})) << c.what;
    }
}

TEST_F(Backup, BackupThenRestoreGivesTheSameDevice)
{
    ASSERT_TRUE(emu.start());
    deviceFiles({{"game.pex", QByteArray(7000, 'g')}, {"save.dat", "s"}, {"startup.pex", "boot"}});
    RunResult saved = backupDevice(link, folder(), true, [](const QString&) {});
    ASSERT_EQ(saved.outcome, RunOutcome::Done);
    for (const QString& name : deviceNames())
        link.deleteFile(name);
    ASSERT_TRUE(deviceNames().isEmpty());
    RunResult restored = restoreDevice(link, folder(), false, false, [](const QString&) {});
    EXPECT_EQ(restored.outcome, RunOutcome::Done);
    auto image = emu.image();
    ASSERT_TRUE(image);
    QStringList names;
    for (const FlashFile& f : image->files)
        names << QString::fromLatin1(f.name);
    EXPECT_EQ(names, (QStringList{"game.pex", "save.dat", "startup.pex"}));
    QByteArray game;
    EXPECT_EQ(image->read("game.pex", game), 0);
    EXPECT_EQ(game, QByteArray(7000, 'g'));
}

TEST_F(Backup, DeviceThatStopsDuringARestoreIsReported)
{
    // The preview's version and listing, the restore's version, listing and one file, then it hangs up.
    ASSERT_TRUE(emu.start({"--drop-after", "5"}));
    for (const char* name : {"a.dat", "b.dat", "c.dat"})
        writeBytes(folder() + name, name);
    writeBackupOptions(settings, {true, false, true, folder()});
    runDialog(true, folder());
    // The link was lost, what the device holds cannot be read (it hangs up still), and what to do.
    EXPECT_EQ(ui.shownTexts().last(),
              QStringLiteral("P/ECEとの接続が切れたため、リストアは途中で止まりました\r\n"
                             "転送できなかったファイル: b.dat、c.dat\r\n"
                             "P/ECEに今あるファイルは読めませんでした\r\n"
                             "P/ECEをつなぎ直してから、もう一度リストアして下さい"));
    EXPECT_EQ(filesUnder(folder()), (QStringList{"a.dat", "b.dat", "c.dat"}));  // the PC side untouched
}

// Esc during a backup stops it: the dialog stays until it
// has stopped, then says the folder is as it was, and it is.
TEST_F(Backup, EscDuringABackupStopsItAndLeavesTheFolderAsItWas)
{
    emu.kill();
    ASSERT_TRUE(emu.start({"--rate", "20000"}));
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(link.writeFile(pcFile(QStringLiteral("f%1.dat").arg(i), QByteArray(6000, char('a' + i)))).isDone());
    writeBytes(folder() + "mine.txt", "the user's");
    BackupDialog dialog(settings, link);
    dialog.folderEdit()->setText(folder());
    dialog.show();
    QList<int> endings;
    QObject::connect(&dialog, &QDialog::finished, &dialog, [&](int result) { endings << result; });
    bool shownMidRun = false;
    QStringList countsSeen;
    QObject::connect(&dialog, &BackupDialog::logLine, &dialog, [&] {
        countsSeen << dialog.progressCount()->text();
        if (countsSeen.size() == 2) {
            shownMidRun = dialog.progressBar()->isVisible() && dialog.progressBar()->value() > 0;
            QWidget* focused = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
            QTest::keyClick(focused, Qt::Key_Escape);
            EXPECT_TRUE(endings.isEmpty());  // not closed: stopping
            EXPECT_FALSE(dialog.cancelButton()->isEnabled());
        }
    });
    ui.answers.push_back(MsgAnswer::Ok);
    QTest::mouseClick(dialog.runButton(), Qt::LeftButton);
    EXPECT_TRUE(shownMidRun);
    EXPECT_TRUE(countsSeen.value(1).endsWith("/ 6") || countsSeen.value(1).contains("/ 6 ")) << countsSeen.join('|').toStdString();
    EXPECT_EQ(endings, QList<int>{QDialog::Accepted});
    EXPECT_EQ(ui.shownTexts().last(), QStringLiteral("バックアップを中止しました。保存先は前のままです\r\n") + folder());
    EXPECT_EQ(filesUnder(folder()), QStringList{"mine.txt"});
}

// A click on キャンセル during a restore stops it; the box
// names what was not put back, that the device was cleared, what it holds,
// and to restore again. The question before it named the folder and the count.
TEST_F(Backup, CancelDuringARestoreSaysWhatTheDeviceHolds)
{
    emu.kill();
    ASSERT_TRUE(emu.start({"--rate", "20000"}));
    deviceFiles({{"old.dat", "old"}});
    for (int i = 0; i < 5; ++i)
        writeBytes(folder() + QStringLiteral("r%1.dat").arg(i), QByteArray(6000, char('k' + i)));
    writeBackupOptions(settings, {false, true, false, folder()});
    BackupDialog dialog(settings, link);
    dialog.show();
    dialog.restoreOption()->setChecked(true);
    int sent = 0;
    QObject::connect(&dialog, &BackupDialog::logLine, &dialog, [&](const QString& line) {
        if (line.endsWith(".dat") && ++sent == 2)
            QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    });
    ui.answers.push_back(MsgAnswer::Ok);
    QTest::mouseClick(dialog.runButton(), Qt::LeftButton);
    ASSERT_GE(ui.shown.size(), 2u);
    EXPECT_EQ(ui.shown[0].detail, QStringLiteral("リストアするフォルダ: ") + folder() +
                                      QStringLiteral("\r\nP/ECEに送るファイル: 5 個\r\n"
                                                     "P/ECE内のファイルは、startup.pex を除いてすべて先に消去します\r\n\r\n"
                                                     "P/ECEでは:\r\n"
                                                     "追加: 5 個（30000 バイト） r0.dat、r1.dat、r2.dat、r3.dat、r4.dat\r\n"
                                                     "置き換え: 0 個（0 バイト）\r\n"
                                                     "削除: 1 個（3 バイト） old.dat\r\n"
                                                     "変わらない: 0 個（0 バイト）"));
    const QStringList held = deviceNames();
    ASSERT_GE(held.size(), 2);
    ASSERT_LT(held.size(), 5);
    const auto said = [&](int from) {
        QStringList notBack;
        for (int i = from; i < 5; ++i)
            notBack << QStringLiteral("r%1.dat").arg(i);
        return QStringLiteral("リストアを中止しました\r\n戻さなかったファイル: ") + notBack.join(QStringLiteral("、")) +
               QStringLiteral("\r\nP/ECEのファイルは、リストアの前に消去してあります\r\n"
                              "P/ECEには今 %1 個のファイルがあります\r\n"
                              "元に戻すには、もう一度リストアして下さい")
                   .arg(held.size());
    };
    // A file whose request the click cut off is named as not put back, though
    // the device may have taken it by then.
    const QString told = ui.shownTexts().last();
    EXPECT_TRUE(told == said(int(held.size())) || told == said(int(held.size()) - 1)) << told.toStdString();
}

// While a run goes, Enter and the run button start nothing: one run, one question.
TEST_F(Backup, EnterDuringARunStartsNoSecondRun)
{
    ASSERT_TRUE(emu.start());
    deviceFiles({{"a.dat", "a"}, {"b.dat", "b"}, {"c.dat", "c"}});
    BackupDialog dialog(settings, link);
    dialog.folderEdit()->setText(folder());
    dialog.show();
    bool tried = false;
    QObject::connect(&dialog, &BackupDialog::logLine, &dialog, [&] {
        if (tried)
            return;
        tried = true;
        EXPECT_FALSE(dialog.runButton()->isEnabled());
        QTest::keyClick(&dialog, Qt::Key_Return);
        dialog.runButton()->click();
    });
    ui.answers.push_back(MsgAnswer::Ok);
    ui.answers.push_back(MsgAnswer::Ok);  // would answer a second run's question
    dialog.runButton()->click();
    EXPECT_TRUE(tried);
    EXPECT_EQ(ui.shownTexts().count(QStringLiteral("実行します、よろしいですか？")), 1);
    EXPECT_EQ(ui.shownTexts().last(), QStringLiteral("バックアップが完了しました"));
    EXPECT_EQ(filesUnder(folder()), (QStringList{"a.dat", "b.dat", "c.dat"}));
}

// With clearing ticked, the question names the folder and what it holds;
// Cancel stops, OK backs up beside the user's things and never deletes them.
TEST_F(Backup, ClearingAsksNamingTheFolderAndWhatItHolds)
{
    ASSERT_TRUE(emu.start());
    deviceFiles({{"a.pex", "a"}});
    writeBytes(folder() + "thesis.odt", "the user's");
    writeBytes(folder() + "photos/a.jpg", "photo");
    writeBackupOptions(settings, {true, true, true, folder()});
    runDialog(false, folder(), MsgAnswer::Cancel);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("実行します、よろしいですか？"));
    EXPECT_TRUE(ui.shown[0].detail.contains(folder())) << ui.shown[0].detail.toStdString();
    EXPECT_TRUE(ui.shown[0].detail.contains("thesis.odt") && ui.shown[0].detail.contains("photos"))
        << ui.shown[0].detail.toStdString();
    EXPECT_EQ(filesUnder(folder()), (QStringList{"photos/a.jpg", "thesis.odt"}));

    runDialog(false, folder(), MsgAnswer::Ok);
    EXPECT_EQ(filesUnder(folder()), (QStringList{"a.pex", "photos/a.jpg", "thesis.odt"}));
    EXPECT_EQ(readBytes(folder() + "thesis.odt"), "the user's");
}

// Names a restore cannot put back are named when the backup ends.
TEST_F(Backup, NamesARestoreCannotPutBackAreNamed)
{
    ASSERT_TRUE(emu.start());
    deviceFiles({{"a.dat", "a"}});
    ASSERT_EQ(putRaw("A.DAT", "A"), 0);
    const RunResult saved = backupDevice(link, folder(), false, [](const QString&) {});
    ASSERT_EQ(saved.outcome, RunOutcome::Done);
    EXPECT_EQ(saved.unrestorable, (QStringList{"a.dat", "A.DAT"}));
    EXPECT_TRUE(runOutcomeText(saved, true, folder()).contains(QStringLiteral("リストアでは戻せない名前があります")));
    EXPECT_TRUE(runOutcomeText(saved, true, folder()).contains("A.DAT"));
}

// The new set goes in whole or not at all: a folder where a device file's
// name should go (the user's own) stops it before any old file is replaced.
TEST_F(Backup, ABackupThatCannotGoInWholeLeavesTheOldOne)
{
    ASSERT_TRUE(emu.start());
    deviceFiles({{"a.dat", "old a"}});
    ASSERT_EQ(backupDevice(link, folder(), false, [](const QString&) {}).outcome, RunOutcome::Done);
    writeBytes(folder() + "b.dat/mine.txt", "the user's");
    deviceFiles({{"a.dat", "new a"}, {"b.dat", "b"}});
    const RunResult result = backupDevice(link, folder(), false, [](const QString&) {});
    EXPECT_EQ(result.outcome, RunOutcome::Incomplete);
    EXPECT_TRUE(result.refusal.startsWith(folder() + "b.dat")) << result.refusal.toStdString();
    EXPECT_EQ(readBytes(folder() + "a.dat"), "old a");
    EXPECT_EQ(readBytes(folder() + "b.dat/mine.txt"), "the user's");
    EXPECT_EQ(filesUnder(folder()), (QStringList{"a.dat", "b.dat/mine.txt"}));  // no staging left either
}

// A disk that fills during a backup leaves the previous one as it was.
TEST_F(Backup, ADiskFullDuringABackupLeavesTheOldOne)
{
    ASSERT_TRUE(emu.start());
    deviceFiles({{"a.dat", "old a"}, {"b.dat", "old b"}});
    ASSERT_EQ(backupDevice(link, folder(), true, [](const QString&) {}).outcome, RunOutcome::Done);
    deviceFiles({{"a.dat", "new a"}, {"b.dat", QByteArray(8000, 'b')}, {"c.dat", "c"}});
    const RunResult result = [&] {
        const FileSizeLimit fullDisk(4000);  // a.dat and c.dat fit, b.dat does not
        return backupDevice(link, folder(), true, [](const QString&) {});
    }();
    EXPECT_EQ(result.outcome, RunOutcome::Incomplete);
    EXPECT_EQ(result.notDone, QStringList{"b.dat"});
    EXPECT_EQ(readBytes(folder() + "a.dat"), "old a");
    EXPECT_EQ(readBytes(folder() + "b.dat"), "old b");
    EXPECT_EQ(filesUnder(folder()), (QStringList{"a.dat", "b.dat"}));
}

// The record is part of the set: a disk that has room for every file but not
// for the record leaves the folder as it was and says the record could not be written.
TEST_F(Backup, ABackupWithoutItsRecordIsIncomplete)
{
    ASSERT_TRUE(emu.start());
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(link.writeFile(pcFile(QStringLiteral("saved-game-number-%1.dat").arg(i, 2, 10, QChar(u'0')), "s")).isDone());
    // A first backup with its record, then the device gains a file.
    ASSERT_EQ(backupDevice(link, folder(), false, [](const QString&) {}).outcome, RunOutcome::Done);
    const QByteArray record = readBytes(folder() + ".mokuren-backup");
    ASSERT_GT(record.size(), 400);
    deviceFiles({{"new.dat", "n"}});
    for (bool clear : {false, true}) {
        const RunResult result = [&] {
            const FileSizeLimit fullDisk(200);  // every data file fits, the record does not
            return backupDevice(link, folder(), clear, [](const QString&) {});
        }();
        EXPECT_EQ(result.outcome, RunOutcome::Incomplete) << clear;
        EXPECT_TRUE(result.refusal.contains(".mokuren-backup")) << result.refusal.toStdString();
        EXPECT_TRUE(runOutcomeText(result, true, folder()).contains(QStringLiteral("バックアップの記録")));
        EXPECT_EQ(readBytes(folder() + ".mokuren-backup"), record) << clear;
        EXPECT_FALSE(QFileInfo::exists(folder() + "new.dat")) << clear;
        EXPECT_EQ(filesUnder(folder()).size(), 20) << clear;  // nothing staged left either
    }
    // Room again: the record names the new file, and clearing trusts it.
    ASSERT_EQ(backupDevice(link, folder(), false, [](const QString&) {}).outcome, RunOutcome::Done);
    EXPECT_TRUE(readBytes(folder() + ".mokuren-backup").contains("new.dat"));
    EXPECT_TRUE(inspectBackupFolder(folder()).others.isEmpty());
}

// A backup that fails for the PC's folder says so, with the system's reason,
// and does not blame the device.
TEST_F(Backup, APcFolderThatTakesNothingIsNamedAsTheCause)
{
    ASSERT_TRUE(emu.start());
    deviceFiles({{"a.dat", QByteArray(3000, 'a')}, {"b.dat", "b"}});
    QTemporaryDir elsewhere;
    const QString dangling = folder("dangling");
    ASSERT_TRUE(QFile::link(elsewhere.path() + "/gone/deeper", dangling));
    struct Case {
        const char* what;
        QString target;
        long long sizeLimit;  // 0: none
        const char* reason;
    } cases[] = {
        {"a full disk", folder("full/"), 1000, "File too large"},
        {"a folder that cannot be made", dangling + "/", 0, "フォルダを作れません"},
    };
    for (const Case& c : cases) {
        const RunResult result = [&] {
            std::optional<FileSizeLimit> full;
            if (c.sizeLimit)
                full.emplace(c.sizeLimit);
            return backupDevice(link, c.target, false, [](const QString&) {});
        }();
        const QString text = runOutcomeText(result, true, c.target);
        EXPECT_EQ(result.outcome, RunOutcome::Incomplete) << c.what;
        EXPECT_TRUE(text.contains(QStringLiteral("PCの保存先に書き込めませんでした"))) << c.what << ": " << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.reason))) << c.what << ": " << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("届かなかった"))) << c.what << ": " << text.toStdString();
    }
    EXPECT_EQ(deviceNames(), (QStringList{"a.dat", "b.dat"}));
}

// A device file named as the backups' own record is never overwritten by it.
TEST_F(Backup, ADeviceFileNamedAsTheRecordStopsTheBackup)
{
    ASSERT_TRUE(emu.start());
    deviceFiles({{"a.dat", "a"}});
    ASSERT_EQ(backupDevice(link, folder(), false, [](const QString&) {}).outcome, RunOutcome::Done);
    const QByteArray record = readBytes(folder() + ".mokuren-backup");
    deviceFiles({{".mokuren-backup", "the device's own"}});
    const RunResult result = backupDevice(link, folder(), false, [](const QString&) {});
    EXPECT_EQ(result.outcome, RunOutcome::Incomplete);
    EXPECT_TRUE(result.refusal.contains(".mokuren-backup")) << result.refusal.toStdString();
    EXPECT_EQ(readBytes(folder() + ".mokuren-backup"), record);
}

// A screen reader meets each option before the boxes it governs, inside a
// group named as the option; the options still take turns.
TEST_F(Backup, OptionsAreReadBeforeTheirBoxesInNamedGroups)
{
    BackupDialog dialog(settings);
    dialog.show();
    QStringList heard;
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        const QAccessible::Role role = node->role();
        if (role == QAccessible::Grouping || role == QAccessible::RadioButton || role == QAccessible::CheckBox)
            heard << QStringLiteral("%1:%2").arg(role == QAccessible::Grouping      ? "group"
                                                 : role == QAccessible::RadioButton ? "option"
                                                                                    : "box",
                                                 node->text(QAccessible::Name));
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(&dialog));
    EXPECT_EQ(heard, (QStringList{QStringLiteral("group:バックアップ"), QStringLiteral("option:バックアップ"),
                                  QStringLiteral("box:PC内のファイルを消去してから転送"), QStringLiteral("box:日付ごとに残す"),
                                  QStringLiteral("box:古いものを消す: 最新"), QStringLiteral("group:リストア"),
                                  QStringLiteral("option:リストア"), QStringLiteral("box:startup.pex は転送しない"),
                                  QStringLiteral("box:P/ECE内のファイルを消去してから転送")}));
    QTest::mouseClick(dialog.restoreOption(), Qt::LeftButton, {}, QPoint(6, 8));
    EXPECT_TRUE(dialog.restoreOption()->isChecked());
    EXPECT_FALSE(dialog.backupOption()->isChecked());
    EXPECT_TRUE(dialog.skipStartupBox()->isEnabled());
    EXPECT_FALSE(dialog.clearFolderBox()->isEnabled());
    // The keyboard goes the same way: from an option to its boxes.
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QTest::mouseClick(dialog.backupOption(), Qt::LeftButton, {}, QPoint(6, 8));
    ASSERT_EQ(QApplication::focusWidget(), dialog.backupOption());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), dialog.clearFolderBox());
}

// The record keeps each file's size and SHA-256 as it came off the device; a
// restore checks the set first: a flipped byte or a missing file refuses it,
// by name, before the device is touched. A folder from an older version
// (names only) restores as ever.
TEST_F(Backup, ASetThatChangedSinceItsBackupIsNotRestored)
{
    ASSERT_TRUE(emu.start());
    deviceFiles({{"a.dat", QByteArray(3000, 'a')}, {"b.dat", "bbbb"}, {"c.dat", "cc"}});
    ASSERT_EQ(backupDevice(link, folder(), false, [](const QString&) {}).outcome, RunOutcome::Done);
    const QByteArray record = readBytes(folder() + ".mokuren-backup");
    const QByteArray sumOfB = QCryptographicHash::hash("bbbb", QCryptographicHash::Sha256).toHex();
    EXPECT_TRUE(record.contains("b.dat\t4\t" + sumOfB + "\n")) << record.toStdString();
    EXPECT_TRUE(verifyBackupSet(folder()).ok());
    EXPECT_EQ(verifyBackupSet(folder()).checked, 3);

    writeBytes(folder() + "b.dat", "bbbc");  // the same size, one byte other
    QFile::remove(folder() + "c.dat");
    const SetCheck check = verifyBackupSet(folder());
    EXPECT_EQ(check.changed, QStringList{"b.dat"});
    EXPECT_EQ(check.missing, QStringList{"c.dat"});
    for (const QString& name : {QStringLiteral("a.dat"), QStringLiteral("b.dat")})
        ASSERT_TRUE(link.deleteFile(name).isDone());
    const QStringList before = deviceNames();
    const RunResult result = restoreDevice(link, folder(), false, true, [](const QString&) {});
    EXPECT_EQ(result.outcome, RunOutcome::Refused);
    EXPECT_TRUE(result.refusal.contains(QStringLiteral("変わったファイル: b.dat"))) << result.refusal.toStdString();
    EXPECT_TRUE(result.refusal.contains(QStringLiteral("なくなったファイル: c.dat")));
    EXPECT_EQ(deviceNames(), before);  // not cleared, nothing sent

    // Names only, as an older version kept them: no sums to check, but a file
    // it names must be there; then restored as before.
    writeBytes(folder() + ".mokuren-backup", "a.dat\nb.dat\nc.dat\n");
    EXPECT_EQ(verifyBackupSet(folder()).checked, 0);
    EXPECT_EQ(verifyBackupSet(folder()).missing, QStringList{"c.dat"});
    EXPECT_EQ(restoreDevice(link, folder(), false, false, [](const QString&) {}).outcome, RunOutcome::Refused);
    writeBytes(folder() + ".mokuren-backup", "a.dat\nb.dat\n");
    EXPECT_EQ(restoreDevice(link, folder(), false, false, [](const QString&) {}).outcome, RunOutcome::Done);
    QByteArray restored;
    ASSERT_EQ(emu.image()->read("b.dat", restored), 0);
    EXPECT_EQ(restored, "bbbc");
}

// The preview says what a restore will do on the device as it is now, changes
// nothing, and the restore then does exactly that.
TEST_F(Backup, ARestorePreviewIsWhatTheRestoreThenDoes)
{
    ASSERT_TRUE(emu.start());
    deviceFiles({{"keep.dat", "same"}, {"rep.dat", "old"}, {"rep2.dat", "xx"}, {"gone.dat", "g"}, {"startup.pex", "s"}});
    writeBytes(folder() + "keep.dat", "same");
    writeBytes(folder() + "rep.dat", "new");  // the same size, other bytes
    writeBytes(folder() + "rep2.dat", "xyz");
    writeBytes(folder() + "add.dat", "added");
    const auto snapshot = [this] {
        QMap<QString, QByteArray> held;
        const std::optional<FlashImage> image = emu.image();
        for (const FlashFile& f : image->files)
            held[QString::fromLatin1(f.name)] = f.data;
        return held;
    };
    const QMap<QString, QByteArray> before = snapshot();
    const auto names = [](const QList<RestorePlan::File>& files) {
        QStringList out;
        for (const RestorePlan::File& f : files)
            out << f.name;
        return out;
    };
    for (const bool clear : {false, true}) {
        const RestorePlan plan = planRestore(link, folder(), false, clear);
        EXPECT_TRUE(plan.problem.isEmpty()) << plan.problem.toStdString();
        EXPECT_EQ(names(plan.added), QStringList{"add.dat"});
        EXPECT_EQ(names(plan.replaced), (QStringList{"rep.dat", "rep2.dat"}));
        EXPECT_EQ(names(plan.unchanged), QStringList{"keep.dat"});
        EXPECT_EQ(names(plan.deleted), clear ? QStringList{"gone.dat"} : QStringList());
        EXPECT_EQ(snapshot(), before);  // nothing changed to find out
    }
    const RestorePlan plan = planRestore(link, folder(), false, true);
    EXPECT_EQ(restorePlanText(plan), QStringLiteral("追加: 1 個（5 バイト） add.dat\r\n"
                                                    "置き換え: 2 個（6 バイト） rep.dat、rep2.dat\r\n"
                                                    "削除: 1 個（1 バイト） gone.dat\r\n"
                                                    "変わらない: 1 個（4 バイト） keep.dat"));
    ASSERT_EQ(restoreDevice(link, folder(), false, true, [](const QString&) {}).outcome, RunOutcome::Done);
    const QMap<QString, QByteArray> after = snapshot();
    for (const QList<RestorePlan::File>* sent : {&plan.added, &plan.replaced, &plan.unchanged})
        for (const RestorePlan::File& f : *sent)
            EXPECT_EQ(after.value(f.name), readBytes(folder() + f.name)) << f.name.toStdString();
    for (const RestorePlan::File& f : plan.deleted)
        EXPECT_FALSE(after.contains(f.name)) << f.name.toStdString();
    EXPECT_EQ(after.value("startup.pex"), "s");
    EXPECT_EQ(after.size(), 5);
}

// Dated backups: each run a new set named by its time (a stepped clock here);
// the list gives date, files and bytes, newest first; keeping the newest N
// removes only older sets a backup made that hold nothing else.
TEST_F(Backup, DatedSetsAreKeptByTimeAndOnlyOurOldOnesArePruned)
{
    ASSERT_TRUE(emu.start());
    deviceFiles({{"a.dat", QByteArray(100, 'a')}, {"b.dat", QByteArray(20, 'b')}});
    const QString dir = folder("sets/");
    QDateTime clock(QDate(2026, 12, 1), QTime(9, 0, 0));
    const auto step = [&clock] {
        clock = clock.addSecs(3600);
        return clock;
    };
    QStringList made;
    for (int i = 0; i < 3; ++i) {
        const DatedBackup run = backupDated(link, dir, 0, [](const QString&) {}, unwatched(), step);
        ASSERT_EQ(run.run.outcome, RunOutcome::Done);
        made << run.set;
    }
    EXPECT_EQ(made, (QStringList{dir + "2026-12-01_100000/", dir + "2026-12-01_110000/", dir + "2026-12-01_120000/"}));
    // The same second twice: a set of its own all the same.
    const DatedBackup twin = backupDated(link, dir, 0, [](const QString&) {}, unwatched(), [&clock] { return clock; });
    EXPECT_EQ(twin.set, dir + "2026-12-01_120000_2/");
    const QList<BackupSet> sets = listBackupSets(dir);
    ASSERT_EQ(sets.size(), 4);
    EXPECT_EQ(sets[0].name, "2026-12-01_120000_2");
    EXPECT_EQ(sets[3].name, "2026-12-01_100000");
    EXPECT_EQ(sets[3].when, QDateTime(QDate(2026, 12, 1), QTime(10, 0, 0)));
    EXPECT_EQ(sets[3].files, 2);
    EXPECT_EQ(sets[3].bytes, 120);
    // The user's own things: a note in the oldest set, a folder named like a set, another folder.
    writeBytes(dir + "2026-12-01_100000/mine.txt", "keep me");
    writeBytes(dir + "2025-01-01_000000/other.txt", "not a backup");
    writeBytes(dir + "notes/n.txt", "n");

    const DatedBackup pruned = backupDated(link, dir, 2, [](const QString&) {}, unwatched(), step);
    ASSERT_EQ(pruned.run.outcome, RunOutcome::Done);
    EXPECT_EQ(pruned.removed, (QStringList{"2026-12-01_120000", "2026-12-01_110000"}));
    ASSERT_EQ(pruned.kept.size(), 1);
    EXPECT_EQ(pruned.kept[0].name, "2026-12-01_100000");
    EXPECT_EQ(pruned.kept[0].why, KeptSet::Why::OtherFiles);
    EXPECT_EQ(QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              (QStringList{"2025-01-01_000000", "2026-12-01_100000", "2026-12-01_120000_2", "2026-12-01_130000", "notes"}));
    EXPECT_EQ(readBytes(dir + "2026-12-01_100000/mine.txt"), "keep me");
    EXPECT_EQ(readBytes(dir + "2026-12-01_100000/a.dat"), QByteArray(100, 'a'));

    // A run the device cuts short leaves no new set behind.
    emu.kill();
    const DatedBackup cut = backupDated(link, dir, 2, [](const QString&) {}, unwatched(), step);
    EXPECT_NE(cut.run.outcome, RunOutcome::Done);
    EXPECT_TRUE(cut.set.isEmpty());
    EXPECT_EQ(listBackupSets(dir).size(), 3);
}

// In the dialog: 日付ごとに残す makes a new set each run, 最新 N 個を残す
// keeps that many, and a restore chooses among the sets, newest first.
TEST_F(Backup, TheDialogKeepsDatedSetsAndRestoresTheOneChosen)
{
    ASSERT_TRUE(emu.start());
    deviceFiles({{"a.dat", "first"}});
    writeBackupOptions(settings, {true, false, true, folder()});
    const auto backUp = [&](bool prune) {
        BackupDialog dialog(settings, link);
        dialog.show();
        if (!dialog.datedBox()->isChecked())
            QTest::mouseClick(dialog.datedBox(), Qt::LeftButton, {}, QPoint(6, 8));
        EXPECT_FALSE(dialog.clearFolderBox()->isEnabled());  // a new set has nothing to clear
        EXPECT_TRUE(dialog.pruneBox()->isEnabled());
        if (prune != dialog.pruneBox()->isChecked())
            QTest::mouseClick(dialog.pruneBox(), Qt::LeftButton, {}, QPoint(6, 8));
        dialog.keepSpin()->setValue(2);
        ui.answers.push_back(MsgAnswer::Ok);
        QTest::mouseClick(dialog.runButton(), Qt::LeftButton);
    };
    backUp(false);
    ASSERT_TRUE(link.writeFile(pcFile("a.dat", "second")).isDone());
    backUp(false);
    ASSERT_TRUE(link.writeFile(pcFile("a.dat", "third")).isDone());
    backUp(true);
    EXPECT_EQ(readSetOptions(settings).keepNewest, 2);
    EXPECT_TRUE(readSetOptions(settings).dated);
    const QList<BackupSet> sets = listBackupSets(folder());
    ASSERT_EQ(sets.size(), 2);  // the oldest went
    EXPECT_EQ(readBytes(sets[0].path + "a.dat"), "third");
    EXPECT_EQ(readBytes(sets[1].path + "a.dat"), "second");
    EXPECT_TRUE(ui.shown.back().text.contains(QStringLiteral("古いバックアップを消しました"))) << ui.shown.back().text.toStdString();

    // Restore: the folder holds sets only, so the newest is offered; the older one is chosen.
    BackupDialog dialog(settings, link);
    dialog.show();
    QTest::mouseClick(dialog.restoreOption(), Qt::LeftButton, {}, QPoint(6, 8));
    QComboBox* choice = dialog.setChoice();
    ASSERT_EQ(choice->count(), 3);
    EXPECT_EQ(choice->itemText(0), QStringLiteral("フォルダそのもの"));
    EXPECT_EQ(choice->currentIndex(), 1);
    EXPECT_EQ(choice->itemText(1), QStringLiteral("%1（1 個、5 バイト）").arg(sets[0].when.toString("yyyy-MM-dd HH:mm:ss")));
    choice->setFocus();
    QTest::keyClick(choice, Qt::Key_Down);
    EXPECT_EQ(choice->currentIndex(), 2);
    ui.answers.push_back(MsgAnswer::Ok);
    QTest::mouseClick(dialog.runButton(), Qt::LeftButton);
    QByteArray restored;
    ASSERT_EQ(emu.image()->read("a.dat", restored), 0);
    EXPECT_EQ(restored, "second");
}

// Every set the restore offers is read whole in its drop-down, closed and
// open: the dialog grows to the widest, its frames and the folder with it.
TEST_F(Backup, TheRestoreSetsAreReadWhole)
{
    ASSERT_TRUE(emu.start());
    deviceFiles({{"a.dat", QByteArray(123456, 'a')}, {"b.dat", "b"}});
    ASSERT_FALSE(backupDated(link, folder(), 0, [](const QString&) {}).set.isEmpty());
    writeBackupOptions(settings, {true, false, true, folder()});
    BackupDialog dialog(settings, link);
    dialog.show();
    const QSize drawn = dialog.size();
    QTest::mouseClick(dialog.restoreOption(), Qt::LeftButton, {}, QPoint(6, 8));
    QComboBox* choice = dialog.setChoice();
    ASSERT_EQ(choice->count(), 2);
    EXPECT_TRUE(choice->itemText(1).contains(QStringLiteral("（2 個、123457 バイト）"))) << choice->itemText(1).toStdString();
    QStyleOptionComboBox box;
    box.initFrom(choice);
    box.editable = false;
    const QRect shown = choice->style()->subControlRect(QStyle::CC_ComboBox, &box, QStyle::SC_ComboBoxEditField, choice);
    for (int i = 0; i < choice->count(); ++i) {
        choice->setCurrentIndex(i);
        EXPECT_LE(choice->fontMetrics().horizontalAdvance(choice->currentText()), shown.width()) << i;
    }
    QTest::mouseClick(choice, Qt::LeftButton);
    QAbstractItemView* list = choice->view();
    ASSERT_TRUE(list->isVisible());
    for (int i = 0; i < choice->count(); ++i)
        EXPECT_LE(list->fontMetrics().horizontalAdvance(choice->itemText(i)), list->visualRect(list->model()->index(i, 0)).width()) << i;
    choice->hidePopup();
    EXPECT_GT(dialog.width(), drawn.width());
    EXPECT_EQ(dialog.height(), drawn.height());
    for (QWidget* part : {static_cast<QWidget*>(dialog.restoreFrame()), static_cast<QWidget*>(dialog.backupFrame()),
                          static_cast<QWidget*>(dialog.browseFolderButton()), static_cast<QWidget*>(dialog.folderEdit())})
        EXPECT_TRUE(dialog.rect().contains(part->geometry())) << part->metaObject()->className();
    EXPECT_TRUE(dialog.restoreFrame()->rect().contains(choice->geometry()));
}

// On a slow link the device is read before the question (same-sized files
// back, to compare): the bar shows it, キャンセル stops it, and the whole
// restore is off. No question comes later and the device is as it was.
TEST_F(Backup, CancelWhileTheDeviceIsReadBeforeARestoreEndsIt)
{
    ASSERT_TRUE(emu.start());
    for (int i = 0; i < 4; ++i) {
        const QString name = QStringLiteral("s%1.dat").arg(i);
        ASSERT_TRUE(link.writeFile(pcFile(name, QByteArray(16000, char('a' + i)))).isDone());
        writeBytes(folder() + name, QByteArray(16000, char('A' + i)));
    }
    emu.kill();
    ASSERT_TRUE(emu.start({"--rate", "8000"}));
    writeBackupOptions(settings, {false, true, false, folder()});
    BackupDialog dialog(settings, link);
    dialog.show();
    QTest::mouseClick(dialog.restoreOption(), Qt::LeftButton);
    ASSERT_TRUE(dialog.restoreOption()->isChecked());
    QString seen;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, &dialog, [&] {
        if (seen.isEmpty() && dialog.progressBar()->isVisible() && dialog.progressCount()->text().contains(" / 4")) {
            seen = dialog.progressCount()->text();
            QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
        }
    });
    watch.start();
    ui.answers.push_back(MsgAnswer::Ok);  // were the question to come, it would be answered OK
    QTest::mouseClick(dialog.runButton(), Qt::LeftButton);
    EXPECT_TRUE(seen.startsWith("0 / 4")) << seen.toStdString();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
    // Nothing of it surfaces later.
    QTest::qWait(1500);
    EXPECT_TRUE(ui.shown.empty()) << ui.shownTexts().join(" | ").toStdString();
    const std::optional<FlashImage> image = emu.image();
    ASSERT_TRUE(image);
    ASSERT_EQ(image->files.size(), 4);
    for (const FlashFile& file : image->files)
        EXPECT_EQ(file.data, QByteArray(16000, char('a' + (file.name.at(1) - '0')))) << file.name.constData();
}

// A run that failed never reads as whole: no full bar, no time left.
TEST_F(Backup, ARunThatFailedNeverShowsAFullBar)
{
    ASSERT_TRUE(emu.start());
    deviceFiles({{"a.dat", QByteArray(8000, 'a')}, {"b.dat", QByteArray(8000, 'b')}});
    BackupDialog dialog(settings, link);
    dialog.show();
    dialog.folderEdit()->setText(folder());
    ui.answers.push_back(MsgAnswer::Ok);
    {
        const FileSizeLimit fullDisk(4000);  // no file fits
        QTest::mouseClick(dialog.runButton(), Qt::LeftButton);
    }
    ASSERT_FALSE(ui.shown.empty());
    EXPECT_TRUE(ui.shownTexts().last().startsWith(QStringLiteral("バックアップは完了しませんでした"))) << ui.shownTexts().last().toStdString();
    EXPECT_LT(dialog.progressBar()->value(), dialog.progressBar()->maximum());
    EXPECT_FALSE(dialog.progressCount()->text().contains(QStringLiteral("あと"))) << dialog.progressCount()->text().toStdString();
    EXPECT_TRUE(dialog.progressCount()->text().startsWith("0 / 2")) << dialog.progressCount()->text().toStdString();
}

// A device lost while a restore clears it: the box says how far the clearing
// got, never that it was cleared when it was not.
TEST_F(Backup, ARestoreLostWhileClearingSaysHowFarItGot)
{
    const struct {
        const char* drop;  // requests answered: the restore's version and listing, then deletes
        const char* said;
        const char* notSaid;
    } cases[] = {
        {"2", "", "消去してあります"},
        {"3", "P/ECEのファイルは、リストアの前に一部だけ消去してあります", "P/ECEのファイルは、リストアの前に消去してあります"},
    };
    for (const auto& c : cases) {
        emu.kill();
        ASSERT_TRUE(emu.start());
        deviceFiles({{"x.dat", "x"}, {"y.dat", "y"}, {"z.dat", "z"}});
        writeBytes(folder() + "a.dat", "a");
        emu.kill();
        ASSERT_TRUE(emu.start({"--drop-after", c.drop}));
        const RunResult result = restoreDevice(link, folder(), false, true, [](const QString&) {});
        EXPECT_EQ(result.outcome, RunOutcome::SomeFailed) << c.drop;
        EXPECT_TRUE(result.linkLost) << c.drop;
        const QString text = runOutcomeText(result, false, folder());
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.said))) << c.drop << ": " << text.toStdString();
        EXPECT_FALSE(text.contains(QString::fromUtf8(c.notSaid))) << c.drop << ": " << text.toStdString();
        emu.kill();
        ASSERT_TRUE(emu.start());
        EXPECT_EQ(deviceNames().size(), std::atoi(c.drop) == 2 ? 3 : 2) << c.drop;
        QFile::remove(emu.imagePath());
    }
}

// A device whose reply keeps coming, slowly but steadily enough never to be
// overdue: キャンセル in the middle of it ends the run within a second, the
// dialog closes saying the backup was stopped, and the folder, holding an
// earlier backup, is byte for byte as it was.
TEST_F(Backup, CancelInTheMiddleOfASlowReplyEndsTheRunAtOnce)
{
    std::atomic<bool> slow{false};
    scripted::Files files;
    files.files = {{"a.dat", "aaa"}, {"b.dat", "bbb"}};
    ScriptedDevice device([&](const ScriptedRequest& request) {
        if (!slow || request.op != devlink::Op::Read)
            return files.answer(request);
        // 2,500 bytes a second of a reply that promises 50 MiB: hours of it.
        constexpr qint32 kPromised = 50 * 1024 * 1024;
        return ScriptedAnswer{devlink::Writer().i32(kPromised).i32(0).i32(kPromised - 8).body() +
                                  QByteArray(200000, 's'),
                              250, 100};
    });
    ASSERT_TRUE(device.listening());
    runDialog(false, folder());  // an earlier backup
    ASSERT_EQ(ui.shownTexts().last(), QStringLiteral("バックアップが完了しました"));
    const auto contents = [&] {
        QStringList seen;
        QDirIterator it(folder(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            seen << path + "=" + QString::fromLatin1(readBytes(path).toHex());
        }
        seen.sort();
        return seen;
    };
    const QStringList before = contents();
    ASSERT_EQ(before.size(), 3);  // a.dat, b.dat and the record
    slow = true;  // the device thread reads it only once a request comes

    BackupDialog dialog(settings, link);
    dialog.folderEdit()->setText(folder());
    dialog.show();
    QElapsedTimer sinceCancel;
    qint64 closedAfter = -1;
    QObject::connect(&dialog, &QDialog::finished, &dialog, [&] { closedAfter = sinceCancel.elapsed(); });
    QElapsedTimer sinceRead;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, &dialog, [&] {
        if (sinceCancel.isValid() || !device.requests().contains(devlink::Op::Read))
            return;
        if (!sinceRead.isValid())
            sinceRead.start();
        if (sinceRead.elapsed() >= 600) {  // the reply well under way
            sinceCancel.start();
            QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
        }
    });
    watch.start();
    ui.answers.push_back(MsgAnswer::Ok);
    QTest::mouseClick(dialog.runButton(), Qt::LeftButton);
    ASSERT_TRUE(sinceCancel.isValid());
    EXPECT_GE(closedAfter, 0);
    EXPECT_LT(closedAfter, 3000);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(ui.shownTexts().last(), QStringLiteral("バックアップを中止しました。保存先は前のままです\r\n") + folder());
    EXPECT_EQ(contents(), before);
}
