// pece-bridge started by the device link itself, with the stand-in library:
// found with no bridge running, replaced after a crash or a hang, not started
// again for a library it cannot use, ended when its starter goes.
#include "device/bridgestarter.h"
#include "device/devicelink.h"
#include "device/devicestate.h"
#include "support/librarydevice.h"
#include "support/programstate.h"
#include "support/testfiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace {

// Each test gets fresh program and PC folders, a placed bridge and a LibraryDevice, whose call log
// is checked once the test ends.
class Starter : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both temporary folders must exist before anything is placed in them.
        ASSERT_TRUE(program.isValid() && pc.isValid());
        resetProgramState(program);
        ASSERT_TRUE(LibraryDevice::placeBridge());
    }
    // Any call-log line marked VIOLATION fails the test, and the whole log is printed to show
    // where it happened.
    void TearDown() override
    {
        // Every call of the library was made inside one bracket of its own.
        EXPECT_TRUE(device.calls().filter(QStringLiteral("VIOLATION")).isEmpty())
            << device.calls().join(u'\n').toStdString();
    }
    // Both the starter and the link are replaced. The link shares ownership of the starter, so a
    // bridge ends only once the link is replaced and this pointer is reset, in that order, as the
    // first test does.
    std::shared_ptr<BridgeStarter> starting(const QString& library)
    {
        starter = std::make_shared<BridgeStarter>(library);
        link = DeviceLink(1500).startingBridge(starter);
        return starter;
    }
    // The bytes are written under the PC folder, and the full path is returned for the link to
    // send.
    QString pcFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = dirWithSeparator(pc) + name;
        writeBytes(path, bytes);
        return path;
    }
    // A failed listing returns a marker entry instead of an empty list, so it never matches an
    // expected empty device.
    QStringList listed()
    {
        DeviceListing listing;
        if (!link.listFiles(listing).isDone())
            return {QStringLiteral("<not listed>")};
        QStringList names;
        for (const DeviceFile& file : listing.files)
            names << file.name;
        return names;
    }
    // Signal 0 sends nothing and only asks whether the process exists. ESRCH means it does not; a
    // child not yet reaped still exists, so "gone" also means reaped.
    static bool processGone(long long pid) { return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

    QTemporaryDir program;
    // Members are built in declaration order, so program must come before the folder built from
    // it.
    ProgramFolder programFolder{program};
    QTemporaryDir pc;
    LibraryDevice device;
    std::shared_ptr<BridgeStarter> starter;
    DeviceLink link{1500};
};

}  // namespace

TEST_F(Starter, FindsTheDeviceWithNoBridgeRunningAndWorksThroughIt)
{
    // No bridge runs before the first request; that request starts exactly one.
    ASSERT_EQ(bridgeChildren(), 0);
    starting(LibraryDevice::library());
    BiosVersion version;
    ASSERT_TRUE(link.biosVersion(version).isDone());
    EXPECT_EQ(version.major, 1);
    EXPECT_EQ(starter->starts(), 1);
    EXPECT_EQ(bridgeChildren(), 1);
    EXPECT_TRUE(starter->problem().isEmpty());

    // The name is stored lowercased, as deviceNameFor gives it.
    ASSERT_TRUE(link.writeFile(pcFile("Game.PEX", "game bytes")).isDone());
    EXPECT_EQ(device.fileNames(), QStringList{"game.pex"});
    EXPECT_EQ(listed(), QStringList{"game.pex"});
    const QString into = dirWithSeparator(pc) + "back";
    ASSERT_TRUE(QDir().mkpath(into));
    ASSERT_TRUE(link.readFile("game.pex", into, nullptr, 10).isDone());
    EXPECT_EQ(readBytes(into + "/game.pex"), QByteArray("game bytes"));
    ASSERT_TRUE(link.runProgram(pcFile("exec.srf", "an image")).isDone());
    EXPECT_EQ(device.started(), QByteArray("an image"));
    ASSERT_TRUE(link.setClock(QDateTime(QDate(2026, 12, 14), QTime(9, 30))).isDone());
    EXPECT_EQ(device.clock(), "2026-12-14 09:30:00");
    ASSERT_TRUE(link.deleteFile("game.pex").isDone());
    EXPECT_TRUE(device.fileNames().isEmpty());
    // One bridge served it all.
    EXPECT_EQ(starter->starts(), 1);
    // Every call stayed inside a correct bracket for the whole run.
    EXPECT_TRUE(device.bracketProblem().isEmpty()) << device.bracketProblem().toStdString();

    // The pid is taken before both owners are dropped, so it can be checked afterwards.
    const long long pid = starter->bridgeProcess();
    ASSERT_GT(pid, 0);
    // Dropping the link and then the starter ends the bridge. processGone and the child count
    // confirm it is gone and reaped.
    link = DeviceLink(1500);
    starter.reset();
    EXPECT_TRUE(processGone(pid));
    EXPECT_EQ(bridgeChildren(), 0);
}

// A bridge already running is used, so starts() stays 0, and dropping the starter leaves that
// bridge running.
TEST_F(Starter, ABridgeStartedByHandIsUsedAndLeftAlone)
{
    BridgeProcess byHand;  // its own runtime folder, which this process now uses
    QDir(byHand.deviceFolder()).mkpath("files");
    ASSERT_TRUE(byHand.start());
    starting(LibraryDevice::library());
    BiosVersion version;
    ASSERT_TRUE(link.biosVersion(version).isDone());
    EXPECT_EQ(starter->starts(), 0);
    link = DeviceLink(1500);
    starter.reset();
    EXPECT_TRUE(byHand.running());
}

TEST_F(Starter, ALibraryMissingAFunctionIsToldAndNotStartedAgainUntilItChanges)
{
    // A copy of our own, to change it as a new version of the library would.
    const QString library = dirWithSeparator(pc) + "libpartial.so";
    // A copy, so the test can change the file later.
    ASSERT_TRUE(QFile::copy(LibraryDevice::partialLibrary(), library));
    starting(library);
    BiosVersion version;
    EXPECT_TRUE(link.biosVersion(version).isNoDevice());
    EXPECT_EQ(starter->starts(), 1);
    // The problem names the missing function but not the command line the bridge was given.
    EXPECT_TRUE(starter->problem().contains("ismPFFSDelete")) << starter->problem().toStdString();
    EXPECT_FALSE(starter->problem().contains("--library")) << starter->problem().toStdString();
    EXPECT_EQ(bridgeChildren(), 0);

    EXPECT_TRUE(link.biosVersion(version).isNoDevice());
    EXPECT_TRUE(link.writeFile(pcFile("a.pex", "a")).isNoDevice());
    EXPECT_EQ(starter->starts(), 1);  // the same file: not tried again
    EXPECT_TRUE(starter->problem().contains("ismPFFSDelete"));

    // Appending changes the file, so the next request counts a second start. It fails again and
    // leaves no child.
    QFile file(library);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("another build");
    file.close();
    EXPECT_TRUE(link.biosVersion(version).isNoDevice());
    EXPECT_EQ(starter->starts(), 2);
    EXPECT_EQ(bridgeChildren(), 0);
}

// A library path with no file behind it. The reason is reported and not retried while nothing
// changes; once the file appears, the next request starts a bridge, succeeds and clears the
// problem.
TEST_F(Starter, ALibraryThatCannotBeLoadedNamesTheReason)
{
    const QString missing = dirWithSeparator(pc) + "libnone.so";
    starting(missing);
    BiosVersion version;
    EXPECT_TRUE(link.biosVersion(version).isNoDevice());
    EXPECT_TRUE(starter->problem().contains("no such file")) << starter->problem().toStdString();
    EXPECT_EQ(starter->starts(), 1);
    EXPECT_TRUE(link.biosVersion(version).isNoDevice());
    EXPECT_EQ(starter->starts(), 1);
    // The file appears: it is tried.
    ASSERT_TRUE(QFile::copy(LibraryDevice::library(), missing));
    EXPECT_TRUE(link.biosVersion(version).isDone());
    EXPECT_EQ(starter->starts(), 2);
    EXPECT_TRUE(starter->problem().isEmpty());
}

TEST_F(Starter, ACrashReadsAsALostLinkAndTheNextLookStartsANewBridge)
{
    starting(LibraryDevice::library());
    ASSERT_TRUE(link.writeFile(pcFile("keep.pex", "k")).isDone());
    const long long first = starter->bridgeProcess();
    // The switch makes the library crash inside the listing call.
    device.setSwitches({"crash ismPFFSDir"});
    DeviceListing listing;
    EXPECT_EQ(link.listFiles(listing).kind(), DeviceResult::Kind::LinkLost);
    device.setSwitches({});
    // The next listing starts a second bridge under a new pid, and the file written earlier is
    // still there.
    EXPECT_EQ(listed(), QStringList{"keep.pex"});
    EXPECT_EQ(starter->starts(), 2);
    EXPECT_NE(starter->bridgeProcess(), first);
    EXPECT_EQ(bridgeChildren(), 1);  // the crashed one reaped
}

TEST_F(Starter, AHungCallIsNoAnswerAndTheBridgeIsReplaced)
{
    starting(LibraryDevice::library());
    ASSERT_TRUE(link.writeFile(pcFile("keep.pex", "k")).isDone());
    // The switch makes the listing call never return. It reads as NoAnswer rather than LinkLost,
    // and the hung bridge is replaced, leaving a single child.
    device.setSwitches({"hang ismPFFSDir"});
    DeviceListing listing;
    EXPECT_EQ(link.listFiles(listing).kind(), DeviceResult::Kind::NoAnswer);
    device.setSwitches({});
    EXPECT_EQ(listed(), QStringList{"keep.pex"});
    EXPECT_EQ(starter->starts(), 2);
    EXPECT_EQ(bridgeChildren(), 1);
}
