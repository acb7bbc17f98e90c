// Long work stopped by its viewer: each run stops between two files or in the
// middle of a request, at any point, into the state it names, on the PC and on
// the device.
#include "backup/backuprun.h"
#include "common/paths.h"
#include "device/deviceops.h"
#include "library/appreader.h"
#include "support/devicefixture.h"
#include "support/scripteddevice.h"
#include "transfer/appsend.h"

#include <QDirIterator>
#include <QElapsedTimer>

#include <atomic>
#include <functional>
#include <thread>

namespace {

class Cancel : public DeviceFixture {
protected:
    // An app of three files: game.pex, game.dat and game.pid, each "new ...".
    std::optional<AppRecord> threeFileGame()
    {
        const QString list = pcFile("game.pfs", "game.pex\r\ngame.dat\r\ngame.pid\r\n");
        for (const char* part : {"pex", "dat", "pid"})
            pcFile(QStringLiteral("game.") + part, QByteArray("new ") + part);
        return AppReader(QString()).read(list);
    }
};

// Every file below a folder, relative, sorted.
QStringList filesUnder(const QString& dir)
{
    QStringList found;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(dir).relativeFilePath(it.next());
    found.sort();
    return found;
}

// A run's listener that asks the run to stop once it heard this many files.
FileProgress stopAfter(Progress& progress, int files)
{
    auto heard = std::make_shared<int>(0);
    return [&progress, files, heard](const QString&, const DeviceResult&) {
        if (++*heard >= files)
            progress.requestStop();
    };
}

}  // namespace

TEST_F(Cancel, CopyDeleteAndSendStopBetweenFilesNamingTheRest)
{
    ASSERT_TRUE(emu.start());
    const QStringList names{"a.dat", "b.dat", "c.dat", "d.dat"};
    QStringList paths;
    for (const QString& name : names)
        paths << pcFile(name, name.toLatin1());
    for (int after = 1; after <= 3; ++after) {
        SCOPED_TRACE(after);
        Progress sending;
        const TransferOutcome sent = sendFiles(link, paths, stopAfter(sending, after), {}, sending);
        EXPECT_TRUE(sent.interrupted);
        EXPECT_FALSE(sent.complete());
        EXPECT_EQ(sent.done, paths.mid(0, after));
        EXPECT_EQ(sent.notTried, paths.mid(after));
        EXPECT_EQ(deviceNames(), names.mid(0, after));
        EXPECT_EQ(sending.state().filesDone, after);
        EXPECT_EQ(sending.state().filesTotal, 4);

        ASSERT_TRUE(sendFiles(link, paths).complete());
        QTemporaryDir into;
        Progress copying;
        const TransferOutcome copied = fetchFiles(link, names, into.path(), stopAfter(copying, after), nullptr, copying);
        EXPECT_TRUE(copied.interrupted);
        EXPECT_EQ(copied.notTried, names.mid(after));
        EXPECT_EQ(filesUnder(into.path()), names.mid(0, after));  // whole files, none half

        Progress deleting;
        const TransferOutcome deleted = deleteFiles(link, names, stopAfter(deleting, after), deleting);
        EXPECT_TRUE(deleted.interrupted);
        EXPECT_EQ(deleted.done, names.mid(0, after));
        EXPECT_EQ(deviceNames(), names.mid(after));
        ASSERT_TRUE(deleteFiles(link, names.mid(after)).complete());
    }
}

// A stop that comes once the last file's request went whole is too late: the
// run ends as it would have, and says that it did so although asked to stop.
TEST_F(Cancel, AStopAfterTheLastFileLetsTheRunEndAndSaysSo)
{
    ASSERT_TRUE(emu.start());
    const QStringList names{"a.dat", "b.dat"};
    QStringList paths;
    for (const QString& name : names)
        paths << pcFile(name, name.toLatin1());
    Progress sending;
    const TransferOutcome sent = sendFiles(link, paths, stopAfter(sending, 2), {}, sending);
    EXPECT_TRUE(sent.endedBeforeStop);
    EXPECT_TRUE(sent.complete());
    EXPECT_EQ(deviceNames(), names);

    Progress deleting;
    const TransferOutcome deleted = deleteFiles(link, names, stopAfter(deleting, 2), deleting);
    EXPECT_TRUE(deleted.endedBeforeStop);
    EXPECT_EQ(deleted.done, names);

    Progress unasked;
    EXPECT_FALSE(sendFiles(link, paths, {}, {}, unasked).endedBeforeStop);
    Progress early;
    const TransferOutcome stopped = sendFiles(link, paths, stopAfter(early, 1), {}, early);
    EXPECT_TRUE(stopped.interrupted);
    EXPECT_FALSE(stopped.endedBeforeStop);
}

// A stopped send of an app leaves no half app: what it added goes again,
// what it replaced is named (its old bytes are gone for good).
TEST_F(Cancel, AStoppedSendOfAnAppTakesBackWhatItAdded)
{
    ASSERT_TRUE(emu.start());
    const std::optional<AppRecord> app = threeFileGame();
    ASSERT_TRUE(app);
    ASSERT_TRUE(putRaw("game.dat", "old dat") == 0 && putRaw("other.dat", "keep") == 0);
    for (int after = 1; after <= 2; ++after) {
        SCOPED_TRACE(after);
        Progress progress;
        const SendAppOutcome outcome = sendApp(link, *app, QString(), stopAfter(progress, after), progress);
        EXPECT_TRUE(outcome.transfer.interrupted);
        EXPECT_FALSE(outcome.sent());
        EXPECT_EQ(outcome.takenBack, QStringList{"game.pex"});
        EXPECT_EQ(outcome.replaced, after >= 2 ? QStringList{"game.dat"} : QStringList{});
        EXPECT_TRUE(outcome.notTakenBack.isEmpty());
        EXPECT_EQ(deviceNames(), (QStringList{"game.dat", "other.dat"}));
    }
}

// A send of an app stopped in the middle of a file takes that file back too
// when it was not on the device before, whether or not the device took it (a
// file not there to delete counts as taken back); one that was there before is
// named as replaced. The cut file is no failure: it is the first not tried.
TEST_F(Cancel, AnAppSendStoppedMidFileTakesBackTheFileItWasSending)
{
    const std::optional<AppRecord> app = threeFileGame();
    ASSERT_TRUE(app);
    const struct {
        const char* what;
        QByteArray cut;       // the file whose Write the stop cuts off
        bool deviceTakesIt;   // the device keeps it before the stop
        bool thereBefore;     // game.dat is on the device before the send
        QStringList takenBack;
        QStringList replaced;
        QStringList after;
    } cases[] = {
        {"a new file the device took", "game.dat", true, false, {"game.pex", "game.dat"}, {}, {"other.dat"}},
        {"a new file the device never took", "game.dat", false, false, {"game.pex", "game.dat"}, {}, {"other.dat"}},
        {"a file that was there before", "game.dat", true, true, {"game.pex"}, {"game.dat"}, {"game.dat", "other.dat"}},
        {"the last file", "game.pid", true, false, {"game.pex", "game.dat", "game.pid"}, {}, {"other.dat"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scripted::Files files;
        files.files = {{"other.dat", "keep"}};
        if (c.thereBefore)
            files.files.prepend({"game.dat", "old dat"});
        Progress progress;
        ScriptedDevice device([&](const ScriptedRequest& request) {
            if (request.op != devlink::Op::Write || scripted::requestName(request) != c.cut)
                return files.answer(request);
            if (c.deviceTakesIt)
                files.answer(request);
            progress.requestStop();  // from the device's thread, while the program waits for the reply
            ScriptedAnswer silence;
            silence.silent = true;
            return silence;
        });
        ASSERT_TRUE(device.listening());
        const SendAppOutcome outcome = sendApp(link, *app, QString(), {}, progress);
        EXPECT_TRUE(outcome.transfer.interrupted);
        EXPECT_FALSE(outcome.sent());
        EXPECT_EQ(deviceNameFor(outcome.transfer.cut), QString::fromLatin1(c.cut));
        EXPECT_EQ(outcome.transfer.notTried.value(0), outcome.transfer.cut);
        EXPECT_FALSE(outcome.transfer.done.contains(outcome.transfer.cut));
        EXPECT_TRUE(outcome.transfer.failed.isEmpty());
        EXPECT_EQ(outcome.takenBack, c.takenBack);
        EXPECT_EQ(outcome.replaced, c.replaced);
        EXPECT_TRUE(outcome.notTakenBack.isEmpty()) << outcome.notTakenBack.join(' ').toStdString();
        DeviceListing listing;
        ASSERT_TRUE(link.listFiles(listing).isDone());
        QStringList held = listing.names();
        held.sort();
        EXPECT_EQ(held, c.after);
    }
}

namespace {

// A clock that stands at the turn of a minute: the clock is set at once.
class AtTheMinute : public ClockSource {
public:
    QDateTime now() const override { return QDateTime(QDate(2027, 5, 6), QTime(7, 8)); }
};

}  // namespace

// Every run takes a stop in the middle of a request as the user's stop, never
// as a failure: the file cut off is not done, it is the first not tried, and
// the run ends in the state a stop between two files gives.
TEST_F(Cancel, EachRunTakesAStopMidRequestAsTheUsersStop)
{
    const QString folder = dirWithSeparator(pc) + "set/";
    writeBytes(folder + "a.dat", "AAA");  // the device's size, other bytes: the preview reads it back
    for (const char* name : {"r0.dat", "r1.dat", "r2.dat"})
        writeBytes(folder + name, name);
    const struct {
        const char* what;
        devlink::Op op;   // the request the stop cuts off ...
        QByteArray name;  // ... naming this file (any, when empty)
        std::function<void(Progress&)> check;
    } cases[] = {
        {"a copy to the PC", devlink::Op::Read, "b.dat",
         [&](Progress& progress) {
             QTemporaryDir into;
             const TransferOutcome outcome =
                 fetchFiles(link, {"a.dat", "b.dat", "c.dat"}, into.path(), {}, nullptr, progress);
             EXPECT_TRUE(outcome.interrupted);
             EXPECT_FALSE(outcome.stopped);
             EXPECT_EQ(outcome.done, QStringList{"a.dat"});
             EXPECT_EQ(outcome.cut, "b.dat");
             EXPECT_EQ(outcome.notTried, (QStringList{"b.dat", "c.dat"}));
             EXPECT_TRUE(outcome.failed.isEmpty());
             EXPECT_EQ(filesUnder(into.path()), QStringList{"a.dat"});
         }},
        {"a delete", devlink::Op::Delete, "b.dat",
         [&](Progress& progress) {
             const TransferOutcome outcome = deleteFiles(link, {"a.dat", "b.dat", "c.dat"}, {}, progress);
             EXPECT_TRUE(outcome.interrupted);
             EXPECT_EQ(outcome.done, QStringList{"a.dat"});
             EXPECT_EQ(outcome.notTried, (QStringList{"b.dat", "c.dat"}));
             EXPECT_TRUE(outcome.failed.isEmpty());
         }},
        {"a restore", devlink::Op::Write, "r1.dat",
         [&](Progress& progress) {
             const RunResult result = restoreDevice(link, folder, false, false, [](const QString&) {}, progress);
             EXPECT_EQ(result.outcome, RunOutcome::Cancelled);
             EXPECT_EQ(result.notDone, (QStringList{"r1.dat", "r2.dat"}));
             EXPECT_FALSE(result.linkLost);
             EXPECT_EQ(result.deviceHolds, 4);  // a, b, c and r0
             EXPECT_TRUE(runOutcomeText(result, false, folder)
                             .startsWith(QStringLiteral("リストアを中止しました\r\n戻さなかったファイル: r1.dat、r2.dat\r\n")));
         }},
        {"a restore while it clears the device", devlink::Op::Delete, "b.dat",
         [&](Progress& progress) {
             const RunResult result = restoreDevice(link, folder, false, true, [](const QString&) {}, progress);
             EXPECT_EQ(result.outcome, RunOutcome::Cancelled);
             EXPECT_EQ(result.notDone, (QStringList{"a.dat", "r0.dat", "r1.dat", "r2.dat"}));
             EXPECT_TRUE(result.partlyCleared);
             EXPECT_EQ(result.deviceHolds, 2);  // b (not known to have gone) and c
             EXPECT_TRUE(runOutcomeText(result, false, folder)
                             .contains(QStringLiteral("P/ECEのファイルは、リストアの前に一部だけ消去してあります")));
         }},
        {"a restore's preview", devlink::Op::Read, "a.dat",
         [&](Progress& progress) {
             const RestorePlan plan = planRestore(link, folder, false, false, progress);
             EXPECT_TRUE(plan.cancelled);
             EXPECT_TRUE(plan.problem.isEmpty());
         }},
        {"a backup, while the device is listed", devlink::Op::Dir, {},
         [&](Progress& progress) {
             const QString into = dirWithSeparator(pc) + "backup/";
             const RunResult result = backupDevice(link, into, false, [](const QString&) {}, progress);
             EXPECT_EQ(result.outcome, RunOutcome::Cancelled);
             EXPECT_FALSE(QFileInfo::exists(into));
         }},
        {"the clock", devlink::Op::RtcSet, {},
         [&](Progress& progress) {
             AtTheMinute minute;
             const InstalledClock installed(&minute);
             const ClockOutcome outcome =
                 setClockAtNextMinute(link, [](int, int) { return true; }, progress);
             EXPECT_EQ(outcome.status, ClockOutcome::Status::Cancelled);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scripted::Files files;
        files.files = {{"a.dat", "aaa"}, {"b.dat", "bbb"}, {"c.dat", "ccc"}};
        Progress progress;
        std::atomic<bool> cut{false};
        ScriptedDevice device([&](const ScriptedRequest& request) {
            if (cut || request.op != c.op || (!c.name.isEmpty() && scripted::requestName(request) != c.name))
                return files.answer(request);
            cut = true;
            progress.requestStop();  // from the device's thread, while the program waits for the reply
            ScriptedAnswer silence;
            silence.silent = true;
            return silence;
        });
        ASSERT_TRUE(device.listening());
        QElapsedTimer took;
        took.start();
        c.check(progress);
        EXPECT_TRUE(cut);
        EXPECT_LT(took.elapsed(), 3000);  // the stop, not the reply timeout, ended it
    }
}

// A stopped backup leaves the folder as it was, whenever it is stopped; a
// stopped restore says what the device holds and what to do.
TEST_F(Cancel, BackupAndRestoreStopIntoTheStateTheyName)
{
    ASSERT_TRUE(emu.start());
    for (const char* name : {"a.dat", "b.dat", "c.dat", "d.dat"})
        ASSERT_TRUE(link.writeFile(pcFile(name, QByteArray(3000, name[0]))).isDone());
    const QString folder = dirWithSeparator(pc) + "backup/";
    ASSERT_EQ(backupDevice(link, folder, false, [](const QString&) {}).outcome, RunOutcome::Done);
    writeBytes(folder + "a.dat", "the user's own edit");
    const QStringList before = filesUnder(folder);
    for (int after = 0; after <= 3; ++after) {
        SCOPED_TRACE(after);
        Progress progress;
        if (after == 0)
            progress.requestStop();
        int heard = 0;
        const RunResult result = backupDevice(
            link, folder, true, [&](const QString&) { if (++heard >= after) progress.requestStop(); }, progress);
        EXPECT_EQ(result.outcome, RunOutcome::Cancelled);
        EXPECT_EQ(filesUnder(folder), before);
        EXPECT_EQ(readBytes(folder + "a.dat"), "the user's own edit");
        EXPECT_EQ(runOutcomeText(result, true, folder),
                  QStringLiteral("バックアップを中止しました。保存先は前のままです\r\n") + folder);
    }

    const QString source = dirWithSeparator(pc) + "restore/";
    for (const char* name : {"e.dat", "f.dat", "g.dat"})
        writeBytes(source + name, name);
    Progress progress;
    int heard = 0;
    const RunResult restored = restoreDevice(
        link, source, false, true,
        [&](const QString& line) { if (line.endsWith(".dat") && ++heard >= 1) progress.requestStop(); }, progress);
    EXPECT_EQ(restored.outcome, RunOutcome::Cancelled);
    EXPECT_EQ(restored.notDone, (QStringList{"f.dat", "g.dat"}));
    EXPECT_TRUE(restored.cleared);
    EXPECT_EQ(restored.deviceHolds, 1);
    EXPECT_EQ(deviceNames(), QStringList{"e.dat"});
    EXPECT_EQ(runOutcomeText(restored, false, source),
              QStringLiteral("リストアを中止しました\r\n戻さなかったファイル: f.dat、g.dat\r\n"
                             "P/ECEのファイルは、リストアの前に消去してあります\r\n"
                             "P/ECEには今 1 個のファイルがあります\r\n元に戻すには、もう一度リストアして下さい"));
}

// From another thread, as the window's キャンセル asks, against a slow link:
// the run ends soon after, between two files or in the middle of one, and the
// device holds whole files only: those done, and perhaps the one cut off.
TEST_F(Cancel, AStopFromAnotherThreadEndsASlowRunSoon)
{
    ASSERT_TRUE(emu.start({"--rate", "40000"}));
    QStringList paths;
    for (int i = 0; i < 8; ++i)
        paths << pcFile(QStringLiteral("f%1.dat").arg(i), QByteArray(8000, char('a' + i)));
    Progress progress;
    std::thread viewer([&] {
        while (progress.state().filesDone < 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        progress.requestStop();
    });
    const TransferOutcome sent = sendFiles(link, paths, {}, {}, progress);
    viewer.join();
    EXPECT_TRUE(sent.interrupted);
    EXPECT_GE(sent.done.size(), 2);
    EXPECT_LT(sent.done.size(), 8);
    EXPECT_EQ(sent.done.size() + sent.notTried.size(), 8);
    if (!sent.cut.isEmpty()) {
        EXPECT_EQ(sent.notTried.value(0), sent.cut);
    }
    const auto image = emu.image();
    ASSERT_TRUE(image);
    QStringList mayHold = sentNames(sent);
    if (!sent.cut.isEmpty())
        mayHold << deviceNameFor(sent.cut);
    EXPECT_GE(image->files.size(), sent.done.size());
    for (const FlashFile& file : image->files) {
        EXPECT_TRUE(mayHold.contains(QString::fromLatin1(file.name))) << file.name.constData();
        EXPECT_EQ(file.data.size(), 8000) << file.name.constData();
    }
}

TEST(ProgressContract, CountsFilesAndBytesAndEstimatesOnceItCan)
{
    Progress progress;
    EXPECT_EQ(progress.state().remainingMs(), -1);
    progress.setTotals(3, 3000);
    progress.startItem("a", 1000);
    EXPECT_EQ(progress.state().current, "a");
    EXPECT_EQ(progress.state().bytesDone, 0);
    progress.finishItem();
    const Progress::State state = progress.state();
    EXPECT_EQ(state.filesDone, 1);
    EXPECT_EQ(state.bytesDone, 1000);
    Progress::State later = state;
    later.elapsedMs = 1000;  // a third in a second: two seconds left
    EXPECT_EQ(later.remainingMs(), 2000);
    later.elapsedMs = 100;  // too early to tell
    EXPECT_EQ(later.remainingMs(), -1);
    EXPECT_FALSE(progress.stopRequested());
    progress.requestStop();
    EXPECT_TRUE(progress.stopRequested());
}
