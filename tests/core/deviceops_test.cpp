// The device workflows on their own, against a real virtual device.
#include "common/paths.h"
#include "device/clock.h"
#include "device/deviceops.h"
#include "library/appreader.h"
#include "support/emulator.h"
#include "support/programstate.h"
#include "support/scripteddevice.h"
#include "support/testfiles.h"
#include "support/testhooks.h"
#include "transfer/appsend.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Every test gets its own emulator process object (running only once the test calls start), a
// DeviceLink, a temporary program folder handed to ProgramFolder and a temporary folder for the
// PC's files. Members are built in the order declared, so program exists before programFolder is
// made from it.
class DeviceOps : public ::testing::Test {
protected:
    // Writes the bytes (a single "x" unless given) under the PC folder and returns the full path,
    // so a call can be passed straight to sendFiles with the file already on disk.
    QString pcFile(const QString& name, const QByteArray& bytes = "x")
    {
        const QString path = dirWithSeparator(pc) + name;
        writeBytes(path, bytes);
        return path;
    }
    // Names as the emulator lists them; the tests expect lower case here, so A.PEX sent shows up
    // as a.pex.
    QStringList deviceNames() const { return emu.fileNames(); }
    // An app of two files, listed in letter cases of their own.
    std::optional<AppRecord> twoFileApp()
    {
        // CRLF lines naming the two files in cases that differ from each other and from the list's
        // own name; the uninstall test expects them on the device as two.pex and two.pid.
        const QString list = pcFile("Two.pfs", "Two.PEX\r\nTWO.PID\r\n");
        pcFile("Two.PEX", "p");
        pcFile("TWO.PID", "i");
        // An empty optional means the list could not be read, so every caller asserts on it before
        // use.
        return AppReader(QString()).read(list);
    }

    EmulatorProcess emu;
    DeviceLink link{1500};
    QTemporaryDir program;
    ProgramFolder programFolder{program};
    QTemporaryDir pc;
};

// Each case puts a good file first and one bad path second: the whole batch is refused, naming the
// bad path and why, before the confirmation is asked or anything reaches the device.
TEST_F(DeviceOps, SendRefusesBeforeTouchingTheDevice)
{
    ASSERT_TRUE(emu.start());
    QDir().mkpath(dirWithSeparator(pc) + "folder");
    struct Case {
        QString bad;
        SendRefusal::Why why;
        DeviceNameProblem problem;
    } cases[] = {
        {dirWithSeparator(pc) + "gone.pex", SendRefusal::Why::NotAFile, DeviceNameProblem::None},
        {dirWithSeparator(pc) + "folder", SendRefusal::Why::NotAFile, DeviceNameProblem::None},
        {pcFile("twenty-five-bytes-long.pex"), SendRefusal::Why::BadName, DeviceNameProblem::TooLong},
        {pcFile(QStringLiteral("Zoë.pex")), SendRefusal::Why::BadName, DeviceNameProblem::NotCp932},
    };
    for (const Case& c : cases) {
        bool asked = false;
        // The confirmation records any call in asked; it must stay false, because the refusal
        // comes before the question.
        const TransferOutcome outcome = sendFiles(link, {pcFile("fine.pex"), c.bad}, {}, [&] { return asked = true; });
        ASSERT_TRUE(outcome.refused) << c.bad.toStdString();
        EXPECT_EQ(outcome.refused->path, c.bad);
        EXPECT_EQ(outcome.refused->why, c.why);
        EXPECT_EQ(outcome.refused->nameProblem, c.problem);
        EXPECT_FALSE(asked);
        EXPECT_FALSE(outcome.complete());
    }
    // Empty after all four cases: not even fine.pex, which came first each time, was sent.
    EXPECT_TRUE(deviceNames().isEmpty());
}

TEST_F(DeviceOps, SendAnsweredNoSendsNothing)
{
    ASSERT_TRUE(emu.start());
    // A confirmation that answers false cancels the run before any file is sent.
    const TransferOutcome outcome = sendFiles(link, {pcFile("a.pex")}, {}, [] { return false; });
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_TRUE(deviceNames().isEmpty());
}

TEST_F(DeviceOps, PlainFailuresDoNotStopTheRun)
{
    // With room for one file, A.PEX goes, then b.dat and c.dat are each refused with NoEntryFree.
    // That refusal is a plain failure, so the run goes on: stopped stays false, missed() is 2 and
    // the callback hears all three files.
    ASSERT_TRUE(emu.start({"--max-files", "1"}));
    QList<std::pair<QString, DeviceResult>> heard;
    const QStringList files{pcFile("A.PEX"), pcFile("b.dat"), pcFile("c.dat")};
    const TransferOutcome outcome =
        sendFiles(link, files, [&](const QString& file, const DeviceResult& result) { heard.append({file, result}); });
    EXPECT_EQ(outcome.done, QStringList{files[0]});
    ASSERT_EQ(outcome.failed.size(), 2);
    EXPECT_EQ(outcome.failed[0].file, files[1]);
    EXPECT_EQ(outcome.failed[0].result.refusal(), DeviceResult::Refusal::NoEntryFree);
    EXPECT_FALSE(outcome.stopped);
    EXPECT_EQ(outcome.missed(), 2);
    EXPECT_EQ(heard.size(), 3);  // every file is heard, with its result
    EXPECT_EQ(deviceNames(), QStringList{"a.pex"});
}

// A device that is gone or stops answering ends every loop at once: one wait,
// not one for each file left.
TEST_F(DeviceOps, ALostDeviceEndsTheRunAndNamesWhatWasNotTried)
{
    // Per case: the emulator's options, whether it is killed before the send, the kind of result
    // expected to stop the run and how many files go before it. With sentBefore 2, files 1 and 2
    // are done, 3 is the single failure and 4 is listed in notTried.
    struct Case {
        const char* what;
        QStringList options;
        bool killFirst;
        DeviceResult::Kind expectedResult;
        int sentBefore;
    } cases[] = {
        {"stops answering", {"--stop-after", "2"}, false, DeviceResult::Kind::NoAnswer, 2},
        // a lost connection, not a timeout
        {"hangs up", {"--drop-after", "1"}, false, DeviceResult::Kind::LinkLost, 1},
        {"unplugged", {}, true, DeviceResult::Kind::NoDevice, 0},
    };
    for (const Case& c : cases) {
        // A device of this case's own, ended as the loop turns; the fixture's emu is never started
        // in this test.
        EmulatorProcess device;
        ASSERT_TRUE(device.start(c.options)) << c.what;
        // Killed before the send: the first file meets NoDevice, none is done and the other three
        // are not tried.
        if (c.killFirst)
            device.kill();
        const QStringList files{pcFile("1.dat"), pcFile("2.dat"), pcFile("3.dat"), pcFile("4.dat")};
        const TransferOutcome outcome = sendFiles(link, files);
        EXPECT_TRUE(outcome.stopped) << c.what;
        EXPECT_EQ(outcome.done, files.mid(0, c.sentBefore)) << c.what;
        ASSERT_EQ(outcome.failed.size(), 1) << c.what;
        EXPECT_EQ(outcome.failed[0].file, files[c.sentBefore]) << c.what;
        EXPECT_EQ(outcome.stopResult().kind(), c.expectedResult) << c.what;
        EXPECT_TRUE(outcome.stopResult().endsRun()) << c.what;
        EXPECT_EQ(outcome.notTried, files.mid(c.sentBefore + 1)) << c.what;
    }
}

// b.pex was never sent, so its delete fails with NoSuchFile; that is neither a device error nor
// one that ends the run, so c.pex is still deleted.
TEST_F(DeviceOps, DeleteGoesOnPastAMissingFile)
{
    ASSERT_TRUE(emu.start());
    sendFiles(link, {pcFile("a.pex"), pcFile("c.pex")});
    const TransferOutcome outcome = deleteFiles(link, {"a.pex", "b.pex", "c.pex"});
    EXPECT_EQ(outcome.done, (QStringList{"a.pex", "c.pex"}));
    ASSERT_EQ(outcome.failed.size(), 1);
    EXPECT_EQ(outcome.failed[0].file, "b.pex");
    EXPECT_EQ(outcome.failed[0].result.refusal(), DeviceResult::Refusal::NoSuchFile);
    EXPECT_FALSE(outcome.failed[0].result.isDeviceError());
    EXPECT_FALSE(outcome.failed[0].result.endsRun());
    EXPECT_TRUE(deviceNames().isEmpty());
}

TEST_F(DeviceOps, FetchCopiesEachFileWholeAndRefusesNamesThatLeaveTheFolder)
{
    ASSERT_TRUE(emu.start());
    sendFiles(link, {pcFile("a.dat", "alpha")});
    QTemporaryDir into;
    // The second name points above the target folder; it is refused while a.dat is copied.
    const TransferOutcome outcome = fetchFiles(link, {"a.dat", "../a.dat"}, into.path());
    EXPECT_EQ(outcome.done, QStringList{"a.dat"});
    ASSERT_EQ(outcome.failed.size(), 1);
    EXPECT_EQ(readBytes(dirWithSeparator(into) + "a.dat"), "alpha");
    // The parent of the target folder, where ../a.dat would have landed, gets no file.
    EXPECT_FALSE(QFile::exists(QFileInfo(into.path()).absolutePath() + "/a.dat"));
}

TEST_F(DeviceOps, SendAppChecksTheDeviceAsItIsNow)
{
    // Two sectors: the app's two 100-byte files go in, after which the device is full.
    ASSERT_TRUE(emu.start({"--sectors", "2"}));
    QDir().mkpath(dirWithSeparator(pc) + "app");
    const QString list = dirWithSeparator(pc) + "app/Game.pfs";
    writeBytes(dirWithSeparator(pc) + "app/Game.PEX", QByteArray(100, 'g'));
    writeBytes(dirWithSeparator(pc) + "app/GAME.DAT", QByteArray(100, 'd'));
    writeBytes(list, "Game.PEX\r\nGAME.DAT\r\n");
    const std::optional<AppRecord> app = AppReader(QString()).read(list);
    ASSERT_TRUE(app);

    const SendAppOutcome sent = sendApp(link, *app, dirWithSeparator(pc));
    EXPECT_TRUE(sent.sent());
    // Names come back lower case, in the order of the list file.
    EXPECT_EQ(deviceNames(), (QStringList{"game.pex", "game.dat"}));

    // The device is now full: refused before anything is sent again.
    deleteFiles(link, {"game.pex"});
    // game.dat still holds its sector, so the check fails; the reason text is compared exactly and
    // nothing is sent.
    const SendAppOutcome full = sendApp(link, *app, dirWithSeparator(pc));
    EXPECT_FALSE(full.check.canSend);
    EXPECT_EQ(full.check.reason(), QStringLiteral("空き容量が足りません（あと 1 セクタ）"));
    EXPECT_TRUE(full.transfer.done.isEmpty());
    EXPECT_EQ(deviceNames(), QStringList{"game.dat"});

    // With the device gone the check says so, and uninstall stops at once with a NoDevice result.
    emu.kill();
    const SendAppOutcome gone = sendApp(link, *app, dirWithSeparator(pc));
    EXPECT_EQ(gone.check.reason(), QStringLiteral("P/ECEが接続されていません"));
    const TransferOutcome removed = uninstallApp(link, *app);
    EXPECT_TRUE(removed.stopped);
    EXPECT_TRUE(removed.stopResult().isNoDevice());
}

TEST_F(DeviceOps, SendAppCountsTheDirectoryEntriesItNeeds)
{
    ASSERT_TRUE(emu.start({"--sectors", "512"}));
    QStringList others;
    // Fills every directory entry but one with one-byte files.
    for (int i = 0; i < kDeviceDirectoryEntries - 1; ++i)
        others << pcFile(QStringLiteral("f%1.dat").arg(i), "x");
    ASSERT_TRUE(sendFiles(link, others).complete());
    const std::optional<AppRecord> app = twoFileApp();
    ASSERT_TRUE(app);

    // Room for the bytes, one entry for two new files: nothing is sent.
    const SendAppOutcome refused = sendApp(link, *app, dirWithSeparator(pc));
    // The app needs two new entries and only one is free, so the refusal text is the one built
    // from the full directory count.
    EXPECT_EQ(refused.check.text, noEntryText(kDeviceDirectoryEntries));
    EXPECT_TRUE(refused.transfer.done.isEmpty());
    EXPECT_EQ(deviceNames().size(), kDeviceDirectoryEntries - 1);

    // Deleting f0.dat frees a second entry, so the app fits.
    deleteFiles(link, {"f0.dat"});
    EXPECT_TRUE(sendApp(link, *app, dirWithSeparator(pc)).sent());
    // Full now, and a resend replaces the app's files: it goes.
    EXPECT_EQ(deviceNames().size(), kDeviceDirectoryEntries);
    // Both of the app's names already exist on the device, so this send needs no new entries.
    EXPECT_TRUE(sendApp(link, *app, dirWithSeparator(pc)).sent());
}

TEST_F(DeviceOps, UninstallRemovesTheNamesTheAppWasSentUnder)
{
    ASSERT_TRUE(emu.start());
    const std::optional<AppRecord> app = twoFileApp();
    ASSERT_TRUE(app);
    // keep.dat is not part of the app and must outlive the uninstall.
    sendFiles(link, {pcFile("keep.dat")});
    ASSERT_TRUE(sendApp(link, *app, dirWithSeparator(pc)).sent());
    const TransferOutcome removed = uninstallApp(link, *app);
    // Removed under the lower-case names the send gave them.
    EXPECT_EQ(removed.done, (QStringList{"two.pex", "two.pid"}));
    EXPECT_EQ(deviceNames(), QStringList{"keep.dat"});
}

TEST_F(DeviceOps, RunChecksTheNameTheLauncherAndTheDeviceInThatOrder)
{
    using Status = RunOnDeviceOutcome::Status;
    ASSERT_TRUE(emu.start());
    sendFiles(link, {pcFile("game.pex"), pcFile("data.dat")});
    const QString launcher = dirWithSeparator(program) + "exec.srf";
    int asked = 0;
    const Confirmation yes = [&] { ++asked; return true; };

    // A .dat file, an upper-case GAME.PEX and a name that leaves the folder are all NotAProgram,
    // decided before the launcher is looked for.
    for (const char* name : {"data.dat", "GAME.PEX", "../game.pex"})
        EXPECT_EQ(runOnDevice(link, name, launcher, yes).status, Status::NotAProgram) << name;
    // game.pex is on the device but no launcher file exists yet; the outcome carries the path that
    // was looked for.
    const RunOnDeviceOutcome noLauncher = runOnDevice(link, "game.pex", launcher, yes);
    EXPECT_EQ(noLauncher.status, Status::NoLauncher);
    EXPECT_EQ(noLauncher.launcher, launcher);
    EXPECT_EQ(asked, 0);  // nothing asked for what cannot run

    writeBytes(launcher, "MOKUREN EXEC.SRF\nlauncher");
    // The confirmation says no, so nothing starts.
    EXPECT_EQ(runOnDevice(link, "game.pex", launcher, [] { return false; }).status, Status::Cancelled);
    // other.pex was never sent; asked becomes 1 here, so the question comes before the device is
    // checked.
    EXPECT_EQ(runOnDevice(link, "other.pex", launcher, yes).status, Status::NotOnDevice);
    EXPECT_TRUE(emu.image()->lastStarted.isEmpty());

    EXPECT_EQ(runOnDevice(link, "game.pex", launcher, yes).status, Status::Started);
    EXPECT_EQ(emu.image()->lastStarted, "game.pex");
    // One ask for other.pex and one for the started game.pex; the cancelling lambda does not touch
    // the counter.
    EXPECT_EQ(asked, 2);
}

// A clock that moves only when the workflow waits: a minute passes in no time.
class SteppedClock : public ClockSource {
public:
    // Time stands still until advance moves it; the tests advance it by each wait the callback is
    // given, so the workflow's waits take no real time.
    explicit SteppedClock(QDateTime start) : now_(std::move(start)) {}
    QDateTime now() const override { return now_; }
    // Clock milliseconds are returned as real ones, one to one.
    int realMs(int clockMs) const override { return clockMs; }
    void advance(int ms) { now_ = now_.addMSecs(ms); }

private:
    QDateTime now_;
};

TEST_F(DeviceOps, ClockIsSetWhenTheMinuteTurnsAndNotWhenGivenUp)
{
    ASSERT_TRUE(emu.start());
    // 2.6 s before the year turns: the seconds left are reported rounded up, as 3, 2 and 1, and
    // the device gets midnight of the new year.
    SteppedClock clock(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 57, 400)));
    const InstalledClock installed(&clock);
    QList<int> left;
    // Advances the clock by exactly the wait asked and returns true to go on.
    const ClockOutcome set = setClockAtNextMinute(link, [&](int secondsLeft, int waitMs) {
        left << secondsLeft;
        clock.advance(waitMs);
        return true;
    });
    EXPECT_EQ(set.status, ClockOutcome::Status::Set);
    EXPECT_EQ(left, (QList<int>{3, 2, 1}));
    EXPECT_EQ(set.time.date(), QDate(2027, 1, 1));  // read after the wait
    const DeviceClock onDevice = emu.image()->clock;
    EXPECT_EQ(QDate(onDevice.year, onDevice.month, onDevice.day), QDate(2027, 1, 1));
    EXPECT_EQ(QTime(onDevice.hour, onDevice.minute, onDevice.second), QTime(0, 0, 0));

    EmulatorProcess fresh;
    ASSERT_TRUE(fresh.start());
    // Five seconds into the new minute; the callback answers false at once, so the outcome is
    // Cancelled and the fresh device's clock is never set.
    clock.advance(5000);
    const ClockOutcome givenUp = setClockAtNextMinute(link, [](int, int) { return false; });
    EXPECT_EQ(givenUp.status, ClockOutcome::Status::Cancelled);
    EXPECT_FALSE(fresh.image()->clock.set);

    fresh.kill();
    bool waited = false;
    // Returns true and records that a wait was reached; after the kill no wait may be.
    const ClockOutcome none = setClockAtNextMinute(link, [&](int, int) { return waited = true; });
    EXPECT_EQ(none.status, ClockOutcome::Status::NoDevice);
    EXPECT_TRUE(none.result.isNoDevice());
    EXPECT_FALSE(waited);  // found out before the wait
}

// A wait that overran the minute (a box left open across it) does not set
// the minute gone by: the device gets the right time or none.
TEST_F(DeviceOps, AWaitThatOverranTheMinuteWaitsForTheNextOne)
{
    ASSERT_TRUE(emu.start());
    // 1.5 s before 12:35; the second wait is stretched past that minute to 12:35:40, so the
    // workflow waits on for 12:36:00 and sets that.
    SteppedClock clock(QDateTime(QDate(2026, 12, 13), QTime(12, 34, 58, 500)));
    const InstalledClock installed(&clock);
    int waits = 0;
    const ClockOutcome set = setClockAtNextMinute(link, [&](int, int waitMs) {
        clock.advance(++waits == 2 ? 41'000 : waitMs);  // the second wait ends at 12:35:40
        return true;
    });
    EXPECT_EQ(set.status, ClockOutcome::Status::Set);
    EXPECT_EQ(set.time.time().hour(), 12);
    EXPECT_EQ(set.time.time().minute(), 36);
    EXPECT_EQ(set.time.time().second(), 0);
    const DeviceClock onDevice = emu.image()->clock;
    EXPECT_EQ(QTime(onDevice.hour, onDevice.minute, onDevice.second), QTime(12, 36, 0));
}

}  // namespace

// The directory the device says it has, not the usual 96, is what a send is checked against.
TEST_F(DeviceOps, SendAppChecksTheDirectoryTheDeviceSays)
{
    // The device allows three files; with two on it only one entry is free and the app needs two,
    // so the refusal uses 3, the limit the device reports as entryLimit through biosVersion.
    ASSERT_TRUE(emu.start({"--max-files", "3"}));
    ASSERT_TRUE(sendFiles(link, {pcFile("a.dat", "a"), pcFile("b.dat", "b")}).complete());
    const std::optional<AppRecord> app = twoFileApp();
    ASSERT_TRUE(app);
    const SendAppOutcome refused = sendApp(link, *app, dirWithSeparator(pc));
    EXPECT_EQ(refused.check.text, noEntryText(3));
    EXPECT_EQ(refused.check.text, QStringLiteral("！P/ECEのファイル数が上限（3個）に達しています"));
    EXPECT_EQ(deviceNames(), (QStringList{"a.dat", "b.dat"}));
    BiosVersion version;
    ASSERT_TRUE(link.biosVersion(version).isDone());
    EXPECT_EQ(version.entryLimit, 3);
}

// The clock's wait reports the seconds left through the progress contract,
// and a stop asked there gives it up with the clock untouched.
TEST_F(DeviceOps, TheClocksWaitShowsTheSecondsLeftAndStopsWhenAsked)
{
    ASSERT_TRUE(emu.start());
    // Ten seconds before the minute: the first wait shows the text with 10, the next the one with
    // 9.
    SteppedClock clock(QDateTime(QDate(2026, 12, 13), QTime(12, 34, 50, 0)));
    const InstalledClock installed(&clock);
    Progress progress;
    QStringList seen;
    const ClockOutcome outcome = setClockAtNextMinute(
        link,
        [&](int, int waitMs) {
            clock.advance(waitMs);
            seen << progress.state().current;
            // Stop asked during the second wait; the workflow gives up with Cancelled before
            // setting anything.
            if (seen.size() == 2)
                progress.requestStop();
            return true;
        },
        progress);
    EXPECT_EQ(outcome.status, ClockOutcome::Status::Cancelled);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("あと 10 秒"), QStringLiteral("あと 9 秒")}));
    EXPECT_FALSE(emu.image()->clock.set);
}

// A name asked for twice is one file copied, once, and counted once.
TEST_F(DeviceOps, AFileAskedForTwiceIsCopiedAndCountedOnce)
{
    // A scripted device that serves these two files from memory and records each request.
    scripted::Files files;
    files.files = {{"a.pex", "A"}, {"b.pex", "B"}};
    ScriptedDevice device([&](const ScriptedRequest& r) { return files.answer(r); });
    ASSERT_TRUE(device.listening());
    QTemporaryDir into;
    // a.pex is asked for twice; done lists it once and the device sees two reads, not three.
    const TransferOutcome outcome = fetchFiles(link, {"a.pex", "b.pex", "a.pex"}, into.path(), {}, nullptr,
                                               unwatched(), {1, 1, 1});
    EXPECT_EQ(outcome.done, (QStringList{"a.pex", "b.pex"}));
    EXPECT_TRUE(outcome.complete());
    EXPECT_EQ(device.requests().count(devlink::Op::Read), 2);
    EXPECT_EQ(readBytes(into.filePath("a.pex")), "A");
}
