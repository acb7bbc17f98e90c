// pece-bridge with the stand-in device library: the program's journeys come out
// as they do with pece-emu, every library call in its bracket, and whatever the
// library does wrong (bad results, text or records; a crash; a hang) reaches
// the program as a failure, never as success.
#include "device/devicelink.h"
#include "device/linkprotocol.h"
#include "support/bridgeprocess.h"
#include "support/emulator.h"
#include "support/testfiles.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QtEndian>

#include <atomic>
#include <functional>
#include <thread>

#include <dlfcn.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// Used both as the DeviceLink's reply timeout and as rawResult's connect wait; the hang test
// measures the bridge's watchdog against it.
constexpr int kReplyTimeoutMs = 1500;

// bridge is the pece-bridge process under test and link is the client the program uses. pc is a
// temporary folder that holds the files on the PC side.
class BridgeTest : public ::testing::Test {
public:  // the tables below reach them through a reference
    QString pcFile(const QString& name, const QByteArray& bytes)
    {
        // Writes the bytes into pc under that name and returns the path, so a step can create and
        // send a file in one expression.
        const QString path = pc.filePath(name);
        writeBytes(path, bytes);
        return path;
    }
    // Hidden files count too, so any leftover file in pc shows up.
    QStringList pcFiles() const { return QDir(pc.path()).entryList(QDir::Files | QDir::Hidden); }
    QByteArray deviceFile(const QString& name) const
    {
        return readBytes(bridge.deviceFolder() + QStringLiteral("/") + name);
    }

    BridgeProcess bridge;
    DeviceLink link{kReplyTimeoutMs};
    QTemporaryDir pc;
};

// One request frame straight to the device, past the program: the reply's
// result, or -3 when the device hung up and 1001 when nothing came in time.
int rawResult(const QByteArray& body, int waitMs)
{
    QLocalSocket socket;
    socket.connectToServer(devlink::socketPath());
    // When no connection is made in time, the result is kNoDevice rather than a wait for a reply.
    if (!socket.waitForConnected(kReplyTimeoutMs))
        return devlink::kNoDevice;
    socket.write(devlink::frame(body));
    QByteArray buffer;
    QElapsedTimer clock;
    clock.start();
    // Polls until waitMs: a complete frame gives its first four bytes read as a little-endian
    // int32. A body shorter than four bytes gives kReplyUnreadable.
    while (clock.elapsed() < waitMs) {
        bool tooLarge = false;
        if (std::optional<QByteArray> reply = devlink::takeFrame(buffer, tooLarge))
            return reply->size() >= 4 ? qFromLittleEndian<qint32>(reply->constData()) : devlink::kReplyUnreadable;
        // A dropped connection counts as lost only once every byte it sent has been read, so a
        // reply sent just before the hang-up is still taken.
        if (socket.state() != QLocalSocket::ConnectedState && socket.bytesAvailable() == 0)
            return devlink::kConnectionLost;
        // Each wait is at most 20 ms, so the deadline is checked often.
        socket.waitForReadyRead(20);
        buffer += socket.readAll();
    }
    return devlink::kTimeout;
}

TEST_F(BridgeTest, JourneysKeepEveryCallInOneBracketAndLeaveNoTemporaryFile)
{
    ASSERT_TRUE(bridge.start()) << bridge.errorOutput().toStdString();
    const QString scratch = bridge.scratchFolder();
    ASSERT_FALSE(scratch.isEmpty());
    struct stat folder {};
    ASSERT_EQ(::stat(QFile::encodeName(scratch).constData(), &folder), 0);
    // The scratch folder must exist with owner-only read, write and search permission, mode 0700.
    EXPECT_EQ(folder.st_mode & 0777, 0700u);

    BiosVersion version;
    std::optional<quint32> mark;
    // True only when the version call succeeds, gives a mark, and that mark differs from the last
    // one seen. The new mark is always stored, so a second call with no change in between gives
    // false.
    const auto markChanged = [&] {
        BiosVersion now;
        const bool changed = link.biosVersion(now).isDone() && now.changeMark && now.changeMark != mark;
        mark = now.changeMark;
        return changed;
    };
    // One "name size" line per file, then the free sectors; a failed listing becomes the single
    // line "(no listing)", so the check fails with readable output.
    const auto listed = [&] {
        DeviceListing listing;
        QStringList lines;
        if (!link.listFiles(listing).isDone())
            return QStringList{QStringLiteral("(no listing)")};
        for (const DeviceFile& f : listing.files)
            lines << QStringLiteral("%1 %2").arg(f.name).arg(f.size);
        return lines << QString::number(listing.freeSectors);
    };
    const QDateTime clock(QDate(2027, 1, 2), QTime(3, 4));

    // Each step, then what the device and the bridge's folder hold after it.
    struct Step {
        const char* what;
        std::function<DeviceResult()> run;
        DeviceResult expected;
        std::function<void()> check;
    };
    const std::vector<Step> journey = {
        {"version", [&] { return link.biosVersion(version); }, DeviceResult::done(),
         [&] {
             EXPECT_EQ(version.number, 120);
             EXPECT_EQ(version.entryLimit, 96);
             EXPECT_TRUE(version.changeMark.has_value());
             // This first mark is kept, so the write and delete steps can tell whether it moved.
             mark = version.changeMark;
         }},
        {"list of nothing", [&] { return DeviceResult::done(); }, DeviceResult::done(),
         [&] { EXPECT_EQ(listed(), QStringList{QStringLiteral("128")}); }},
        {"write", [&] { return link.writeFile(pcFile(QStringLiteral("A.PEX"), "abc")); }, DeviceResult::done(),
         [&] {
             // The three-byte A.PEX is listed under the lower-case name a.pex and takes one
             // sector, so free sectors go from 128 to 127; the write must also move the change
             // mark.
             EXPECT_EQ(listed(), (QStringList{QStringLiteral("a.pex 3"), QStringLiteral("127")}));
             EXPECT_TRUE(markChanged());
         }},
        {"read back",
         [&] {
             QDir().mkpath(pc.filePath(QStringLiteral("back")));
             return link.readFile(QStringLiteral("a.pex"), pc.filePath(QStringLiteral("back")), nullptr, 3);
         },
         DeviceResult::done(), [&] { EXPECT_EQ(readBytes(pc.filePath(QStringLiteral("back/a.pex"))), "abc"); }},
        {"read of a file not there", [&] { return link.readFile(QStringLiteral("b.pex"), pc.path()); },
         DeviceResult::fromCode(devlink::kFailure, true), [&] { EXPECT_FALSE(pcFiles().contains(QStringLiteral("b.pex"))); }},
        {"run a program image", [&] { return link.runProgram(pcFile(QStringLiteral("prog.srf"), "SRF\x01image")); },
         DeviceResult::done(), [&] { EXPECT_EQ(deviceFile(QStringLiteral("started.srf")), "SRF\x01image"); }},
        {"clock", [&] { return link.setClock(clock); }, DeviceResult::done(),
         [&] { EXPECT_EQ(deviceFile(QStringLiteral("clock")), "2027-01-02 03:04:00\n"); }},
        {"delete", [&] { return link.deleteFile(QStringLiteral("a.pex")); }, DeviceResult::done(),
         [&] {
             // After the delete the device is empty again at 128 sectors, and the mark moves once
             // more.
             EXPECT_EQ(listed(), QStringList{QStringLiteral("128")});
             EXPECT_TRUE(markChanged());
         }},
        {"a name holding a NUL, refused before any call",
         [&] {
             const qsizetype before = bridge.calls().size();
             // The name has a NUL byte inside it. The bridge must answer kBadName and the call
             // count must stay the same, which shows no library call was made.
             const int result = putRaw(QByteArray("a\0b", 3), "x");
             EXPECT_EQ(bridge.calls().size(), before);
             return DeviceResult::fromCode(result);
         },
         DeviceResult::fromCode(devlink::kBadName), [] {}},
        {"a failed write changes nothing",
         [&] {
             bridge.setSwitches({QStringLiteral("fail ismPFFSWrite 1")});
             const DeviceResult result = link.writeFile(pcFile(QStringLiteral("c.pex"), "c"));
             // The switches are cleared straight away, so later requests meet the library's normal
             // behaviour.
             bridge.setSwitches({});
             return result;
         },
         DeviceResult::fromCode(devlink::kFailure), [&] { EXPECT_FALSE(markChanged()); }},
    };
    for (const Step& step : journey) {
        // The trace names the step for any failure inside it, including failures in its check.
        SCOPED_TRACE(step.what);
        EXPECT_EQ(step.run(), step.expected);
        step.check();
        // No temporary file may remain after any step, whether it succeeded or failed.
        EXPECT_EQ(bridge.leftInTemp(), QStringList{});
    }
    // bracketProblem must find nothing in the whole call log; on failure the log is printed one
    // call per line.
    EXPECT_EQ(bracketProblem(bridge.calls()), QString()) << bridge.calls().join(u'\n').toStdString();

    bridge.terminate();
    // A plain terminate ends the bridge with status 0 and removes its socket file.
    EXPECT_EQ(bridge.exitStatus(), 0);
    EXPECT_FALSE(QFileInfo::exists(devlink::socketPath()));
    EXPECT_EQ(bridge.leftInTemp(), QStringList{});
}

TEST_F(BridgeTest, TwoClientsAtOnceTakeTurns)
{
    ASSERT_TRUE(bridge.start()) << bridge.errorOutput().toStdString();
    constexpr int kRounds = 12;
    std::atomic<int> failures{0};
    // Each thread works on its own file and its own folder, so the two never touch each other's
    // data.
    const auto client = [&](int who) {
        const QString folder = pc.filePath(QStringLiteral("client%1").arg(who));
        QDir().mkpath(folder + QStringLiteral("/back"));
        const QString name = QStringLiteral("c%1.dat").arg(who);
        const QString source = folder + QStringLiteral("/") + name;
        // Each thread works on its own copy of the link.
        const DeviceLink mine = link;
        for (int round = 0; round < kRounds; ++round) {
            const QByteArray content = QByteArray(100 + round, static_cast<char>('a' + who));
            writeBytes(source, content);
            BiosVersion version;
            DeviceListing listing;
            // A round counts as failed at the first step that fails or when the bytes read back
            // differ from what was written.
            const bool went = mine.biosVersion(version).isDone() && mine.writeFile(source).isDone() &&
                              mine.listFiles(listing).isDone() &&
                              mine.readFile(name, folder + QStringLiteral("/back")).isDone() &&
                              readBytes(folder + QStringLiteral("/back/") + name) == content &&
                              mine.deleteFile(name).isDone();
            if (!went)
                ++failures;
        }
    };
    std::thread first(client, 0);
    std::thread second(client, 1);
    first.join();
    second.join();
    EXPECT_EQ(failures, 0);
    const QStringList calls = bridge.calls();
    // The expected count is 2 clients × 12 rounds × 5 requests × 6 = 720 entries. The five
    // requests in each round are version, write, list, read and delete.
    EXPECT_EQ(calls.size(), 2 * kRounds * 5 * 6);
    EXPECT_EQ(bracketProblem(calls), QString()) << calls.join(u'\n').toStdString();
    EXPECT_EQ(bridge.leftInTemp(), QStringList{});
}

// The device's own errors, switched on in the library, come out as pece-emu's do.
TEST_F(BridgeTest, DeviceErrorsReadAsTheVirtualDevicesDo)
{
    struct Case {
        const char* what;
        QStringList emuOptions;
        QString librarySwitch;
        // Each case runs first against pece-emu with emuOptions, then against the bridge with
        // librarySwitch. Both runs must agree on code, kind and refusal, and the emulator's code
        // must be the one expected.
        std::function<DeviceResult(const DeviceLink&, BridgeTest&)> run;
        int code;
    };
    const std::vector<Case> cases = {
        {"file system full", {QStringLiteral("--sectors"), QStringLiteral("1")}, QStringLiteral("fail ismPFFSWrite 1005"),
         [](const DeviceLink& l, BridgeTest& t) { return l.writeFile(t.pcFile(QStringLiteral("big.dat"), QByteArray(5000, 'x'))); },
         devlink::kFull},
        {"directory full", {QStringLiteral("--max-files"), QStringLiteral("1")}, QStringLiteral("fail ismPFFSWrite 1006"),
         [](const DeviceLink& l, BridgeTest& t) {
             // With room for one file, the first write takes that place, so only the second write
             // is expected to fail.
             l.writeFile(t.pcFile(QStringLiteral("one.dat"), "1"));
             return l.writeFile(t.pcFile(QStringLiteral("two.dat"), "2"));
         },
         devlink::kDirectoryFull},
        {"bad name", {}, QStringLiteral("fail ismPFFSWrite 1007"),
         [](const DeviceLink& l, BridgeTest& t) { return l.writeFile(t.pcFile(QStringLiteral("a b.pex"), "ab")); },
         devlink::kBadName},
        {"no answer", {QStringLiteral("--stop-after"), QStringLiteral("0")}, QStringLiteral("fail ismPFFSRead 1001"),
         [](const DeviceLink& l, BridgeTest& t) { return l.readFile(QStringLiteral("a.pex"), t.pc.path()); },
         devlink::kTimeout},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceResult fromEmu;
        {
            EmulatorProcess emu;
            ASSERT_TRUE(emu.start(c.emuOptions));
            fromEmu = c.run(link, *this);
        }
        bridge.setSwitches({c.librarySwitch});
        ASSERT_TRUE(bridge.start()) << bridge.errorOutput().toStdString();
        const DeviceResult fromBridge = c.run(link, *this);
        // The bridge is stopped after each case, so the next emulator can start.
        bridge.terminate();
        EXPECT_EQ(fromEmu.code(), c.code);
        EXPECT_EQ(fromBridge, fromEmu) << fromBridge.code();
        EXPECT_EQ(fromBridge.kind(), fromEmu.kind());
        EXPECT_EQ(fromBridge.refusal(), fromEmu.refusal());
    }
}

// What a library gives that no device gives reaches the program as a failure
// (or as no device for -1), never as success and never as what it seems to say.
TEST_F(BridgeTest, WhatNoDeviceGivesIsNotPassedOn)
{
    ASSERT_TRUE(bridge.start()) << bridge.errorOutput().toStdString();
    // a.pex is put straight into the device folder, so the read and delete cases have a file to
    // work on.
    writeBytes(bridge.deviceFolder() + QStringLiteral("/files/a.pex"), "abc");
    const auto version = [this] {
        BiosVersion v;
        return link.biosVersion(v);
    };
    const auto list = [this] {
        DeviceListing l;
        return link.listFiles(l);
    };
    const QString got = pc.filePath(QStringLiteral("got"));
    QDir().mkpath(got);
    const auto read = [this, got] { return link.readFile(QStringLiteral("a.pex"), got); };
    const auto readHuge = [this, got] {
        QFile huge(bridge.deviceFolder() + QStringLiteral("/files/huge.dat"));
        // The file is 64 × 1024 × 1024 − 1024 + 1 = 67,107,841 bytes. Reading it must fail like a
        // missing file and leave nothing in got.
        EXPECT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(64 * 1024 * 1024 - 1024 + 1));
        huge.close();
        const DeviceResult result = link.readFile(QStringLiteral("huge.dat"), got);
        // The huge file is removed again, so it is not left in the device folder.
        huge.remove();
        return result;
    };
    const auto write = [this] { return link.writeFile(pcFile(QStringLiteral("w.pex"), "w")); };
    const auto remove = [this] { return link.deleteFile(QStringLiteral("a.pex")); };
    const auto clock = [this] { return link.setClock(QDateTime(QDate(2030, 5, 6), QTime(7, 8))); };
    struct Case {
        QString librarySwitch;
        std::function<DeviceResult()> run;
        DeviceResult expected;
    };
    const DeviceResult failed = DeviceResult::fromCode(devlink::kFailure);
    // This is the same result the journey expects from reading a file that is not there.
    const DeviceResult noSuchFile = DeviceResult::fromCode(devlink::kFailure, true);
    // With "nodevice", only the version request reads as no device, while list and read read as a
    // lost connection. Code 1002 is the only failure passed on under its own code.
    const std::vector<Case> cases = {
        {QStringLiteral("nodevice"), version, DeviceResult::noDevice()},
        {QStringLiteral("nodevice"), list, DeviceResult::fromCode(devlink::kConnectionLost)},
        {QStringLiteral("nodevice"), read, DeviceResult::fromCode(devlink::kConnectionLost)},
        {QStringLiteral("garbage ismPFFSDir"), list, failed},
        {QStringLiteral("garbage ismGetVersion"), version, failed},
        {QStringLiteral("fail ismPFFSDelete -5"), remove, noSuchFile},
        {QStringLiteral("fail ismPFFSWrite 1003"), write, failed},
        {QStringLiteral("fail ismRTCSet 9999"), clock, failed},
        {QStringLiteral("fail ismPFFSRead -2147483648"), read, noSuchFile},
        {QStringLiteral("fail ismPFFSWrite 1002"), write, DeviceResult::fromCode(1002)},
        {QStringLiteral("fail ismPFFSDir 1004"), list, failed},
        {QString(), readHuge, noSuchFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.librarySwitch.toStdString());
        bridge.setSwitches({c.librarySwitch});
        const DeviceResult result = c.run();
        EXPECT_EQ(result, c.expected) << result.code();
        // After every case got must be empty, no temporary file may remain and the bridge must
        // still be running.
        EXPECT_EQ(QDir(got).entryList(QDir::Files | QDir::Hidden), QStringList{});
        EXPECT_EQ(bridge.leftInTemp(), QStringList{});
        EXPECT_TRUE(bridge.running());
    }
    EXPECT_EQ(bracketProblem(bridge.calls()), QString());
}

// A library that crashes takes the bridge with it: the program sees the link go.
TEST_F(BridgeTest, ACrashInTheLibraryEndsTheBridge)
{
    struct Case {
        QString function;
        std::function<DeviceResult(BridgeTest&)> run;
        DeviceResult expected;
    };
    // The version request reads as no device, while list and read read as a lost connection.
    const std::vector<Case> cases = {
        {QStringLiteral("ismPFFSDir"),
         [](BridgeTest& t) {
             DeviceListing l;
             return t.link.listFiles(l);
         },
         DeviceResult::fromCode(devlink::kConnectionLost)},
        {QStringLiteral("ismGetVersion"),
         [](BridgeTest& t) {
             BiosVersion v;
             return t.link.biosVersion(v);
         },
         DeviceResult::noDevice()},
        {QStringLiteral("ismPFFSRead"),
         [](BridgeTest& t) { return t.link.readFile(QStringLiteral("a.pex"), t.pc.path()); },
         DeviceResult::fromCode(devlink::kConnectionLost)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function.toStdString());
        // a.pex is written before each start, so the read case asks for a file that exists.
        writeBytes(bridge.deviceFolder() + QStringLiteral("/files/a.pex"), "abc");
        bridge.setSwitches({QStringLiteral("crash ") + c.function});
        ASSERT_TRUE(bridge.start()) << bridge.errorOutput().toStdString();
        EXPECT_EQ(c.run(*this), c.expected);
        // The crashed bridge must end within 5 seconds with status -1, and nothing may arrive in
        // pc.
        EXPECT_TRUE(bridge.waitForExit(5000));
        EXPECT_EQ(bridge.exitStatus(), -1);
        EXPECT_EQ(pcFiles(), QStringList{});
    }
}

// A call that does not come back: the waiting client hears no answer within
// the reply timeout and the request's bytes' time, and the bridge ends with 3,
// its socket and temporary files gone.
TEST_F(BridgeTest, AHungCallIsAnsweredAsNoAnswerAndEndsTheBridge)
{
    // Builds a Writer holding only the request's op byte, and the request's fields are added after
    // it. rawResult sends these bodies directly, so a request can state its size.
    const auto op = [](devlink::Op code) {
        devlink::Writer w;
        w.u8(static_cast<quint8>(code));
        return w;
    };
    struct Case {
        const char* what;
        QString function;
        std::function<int(BridgeTest&)> run;  // the result as the program's session sees it
        int expected;
        int earliestMs;  // the bridge's watchdog, measured from the request
        bool endsBySelf;  // false: the bridge would wait long; the test stops it
    };
    // Delete and version end at the reply timeout. A read naming 1,000 bytes adds 500 ms and a
    // write of 3,000 bytes adds 1,500 ms, half a millisecond per byte in both cases.
    const std::vector<Case> cases = {
        {"delete", QStringLiteral("ismPFFSDelete"),
         [](BridgeTest& t) { return t.link.deleteFile(QStringLiteral("a.pex")).code(); }, devlink::kTimeout,
         kReplyTimeoutMs, true},
        {"version", QStringLiteral("ismGetVersion"),
         [](BridgeTest& t) {
             BiosVersion v;
             return t.link.biosVersion(v).code();
         },
         devlink::kNoDevice, kReplyTimeoutMs, true},
        {"read naming its size: 1,000 bytes, half a second more", QStringLiteral("ismPFFSRead"),
         [&](BridgeTest&) { return rawResult(op(devlink::Op::Read).bytes("a.pex").i32(1000).body(), 10000); },
         devlink::kTimeout, kReplyTimeoutMs + 500, true},
        {"write of 3,000 bytes: a second and a half more", QStringLiteral("ismPFFSWrite"),
         [&](BridgeTest&) {
             return rawResult(op(devlink::Op::Write).bytes("w.pex").bytes(QByteArray(3000, 'w')).body(), 10000);
         },
         devlink::kTimeout, kReplyTimeoutMs + 1500, true},
        // Not knowing the size, the bridge gives the read 512 KiB's time; the
        // program gives up sooner, and a signal still ends the bridge at once.
        {"read of a size not known", QStringLiteral("ismPFFSRead"),
         [](BridgeTest& t) { return t.link.readFile(QStringLiteral("a.pex"), t.pc.path()).code(); }, devlink::kTimeout,
         kReplyTimeoutMs, false},
    };
    // Extra time allowed beyond earliestMs for the bridge to notice the hang and exit.
    constexpr int kSlackMs = 1500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(bridge.deviceFolder() + QStringLiteral("/files/a.pex"), "abc");
        bridge.setSwitches({QStringLiteral("hang ") + c.function});
        ASSERT_TRUE(bridge.start()) << bridge.errorOutput().toStdString();
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(c.run(*this), c.expected);
        // The answer must not come much earlier than the client's own timeout. The allowance is
        // the smaller bound less 100 ms; for the write case that is min(3000, 1500) − 100 = 1400
        // ms.
        EXPECT_GE(clock.elapsed(), std::min(c.earliestMs, kReplyTimeoutMs) - 100);
        if (c.endsBySelf) {
            // Waits only for the time still left: for the write case, 1500 + 1500 + 1500 = 4500 ms
            // from the request, minus what has already passed.
            EXPECT_TRUE(bridge.waitForExit(c.earliestMs + kSlackMs - static_cast<int>(clock.elapsed())));
            // The bridge must not end before its watchdog's time.
            EXPECT_GE(clock.elapsed(), c.earliestMs);
            EXPECT_EQ(bridge.exitStatus(), 3);
            // Exit status 3 and the hung function's name on standard error mark the watchdog's
            // exit.
            EXPECT_TRUE(bridge.errorOutput().contains(c.function)) << bridge.errorOutput().toStdString();
        } else {
            // Here the client gives up within its timeout plus slack while the bridge keeps
            // waiting. It is then ended by a signal and exits with 0.
            EXPECT_LE(clock.elapsed(), kReplyTimeoutMs + kSlackMs);
            EXPECT_FALSE(bridge.waitForExit(500));
            bridge.terminate();
            EXPECT_EQ(bridge.exitStatus(), 0);
        }
        // However the bridge ended, its socket, temporary files and any partial file in pc must be
        // gone.
        EXPECT_FALSE(QFileInfo::exists(devlink::socketPath()));
        EXPECT_EQ(bridge.leftInTemp(), QStringList{});
        EXPECT_EQ(pcFiles(), QStringList{});
    }
}

// What the bridge cannot start with is said on stderr, with status 2, before
// it listens.
TEST_F(BridgeTest, ALibraryItCannotUseIsRefusedBeforeListening)
{
    const QString notALibrary = pcFile(QStringLiteral("notes.txt"), "not a library\n");
    const QString missing = pc.filePath(QStringLiteral("nothing-here.so"));
    // The expected message for an unloadable file is taken from dlopen itself, so the test does
    // not depend on the loader's exact wording.
    const auto loaderSays = [](const QString& path) {
        void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_EQ(handle, nullptr);
        const char* why = ::dlerror();
        // dlerror can return null, and an empty string is used in that case.
        return QString::fromLocal8Bit(why != nullptr ? why : "");
    };
    struct Case {
        QString library;
        QStringList said;
    };
    const std::vector<Case> cases = {
        {QStringLiteral(PARTIAL_PECE_LIBRARY),
         {QStringLiteral("ismPFFSDelete"), QStringLiteral("ismWriteSrfFile"), QStringLiteral("ismRTCSet")}},
        {notALibrary, {loaderSays(notALibrary)}},
        {missing, {loaderSays(missing)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library.toStdString());
        // Start must fail, and the bridge must exit with status 2 within 5 seconds.
        EXPECT_FALSE(bridge.start(c.library));
        EXPECT_TRUE(bridge.waitForExit(5000));
        EXPECT_EQ(bridge.exitStatus(), 2);
        const QString said = bridge.errorOutput();
        // Each message starts with "pece-bridge: ", then the library path and ": ".
        EXPECT_TRUE(said.startsWith(QStringLiteral("pece-bridge: ") + c.library + QStringLiteral(": "))) << said.toStdString();
        for (const QString& part : c.said)
            EXPECT_TRUE(said.contains(part)) << said.toStdString() << " lacks " << part.toStdString();
        // ismPFFSWrite must appear in none of the messages, because it is not among the functions
        // named as missing.
        EXPECT_FALSE(said.contains(QStringLiteral("ismPFFSWrite")));
        // Nothing is printed to standard output, and no socket or temporary file is created,
        // because the refusal comes before listening.
        EXPECT_EQ(bridge.output(), QString());
        EXPECT_FALSE(QFileInfo::exists(devlink::socketPath()));
        EXPECT_EQ(bridge.leftInTemp(), QStringList{});
    }
    // Nor does it start beside another device.
    EmulatorProcess emu;
    ASSERT_TRUE(emu.start());
    EXPECT_FALSE(bridge.start());
    // While pece-emu answers, the bridge refuses to start with status 2 and a message saying a
    // device already answers.
    EXPECT_EQ(bridge.exitStatus(), 2);
    EXPECT_TRUE(bridge.errorOutput().contains(QStringLiteral("already answers")));
}

}  // namespace
