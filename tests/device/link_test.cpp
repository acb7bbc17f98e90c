/*
 * Drives DeviceLink requests against three kinds of peer and checks the DeviceResult of each. The
 * peers are the emulator process started through the fixture's emu, an in-process ScriptedDevice
 * that answers with scripted bytes, and raw Unix sockets. The fixture supplies link, the pc folder
 * and helpers such as pcFile, deviceNames, readBytes and rawRequest. Failures must leave
 * out-parameters and PC files untouched. A silent device, a hang-up, a trickling reply and a
 * steady slow reply must each end as their own result kind. A stop from another thread ends the
 * request in hand, and progress reports move forward during slow transfers.
 */
#include "common/progress.h"
#include "support/devicefixture.h"
#include "support/scripteddevice.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using Link = DeviceFixture;

}  // namespace

// No emulator is started here, so nothing listens and every request reports no device. The version
// number reads 0 even though major was preset. The preset listing values (3, 4, 5) show a failed
// listing writes nothing.
TEST_F(Link, NoDeviceAnswersMinusOneEverywhere)
{
    BiosVersion v;
    v.major = 9;
    EXPECT_TRUE(link.biosVersion(v).isNoDevice());
    EXPECT_EQ(v.number, 0);
    DeviceListing info{3, 4, 5, {}};
    EXPECT_TRUE(link.listFiles(info).isNoDevice());
    EXPECT_EQ(info.fileCount, 3);  // a failed listing changes nothing
    EXPECT_TRUE(link.writeFile(pcFile("a.pex", "x")).isNoDevice());
    EXPECT_TRUE(link.readFile("a.pex", pc.path()).isNoDevice());
    EXPECT_TRUE(link.deleteFile("a.pex").isNoDevice());
    EXPECT_TRUE(link.runProgram(pcFile("exec.srf", "x")).isNoDevice());
}

// With 50 sectors, the 5000-byte file takes two, leaving 48 and 48 * 4096 bytes free. The device
// stores the name in lower case. Version 1.18 is numbered 118, major times 100 plus minor.
TEST_F(Link, VersionAndListingOfTheDevice)
{
    ASSERT_TRUE(emu.start({"--bios", "1.18", "--sectors", "50"}));
    BiosVersion v;
    EXPECT_TRUE(link.biosVersion(v).isDone());
    EXPECT_EQ(v.major, 1);
    EXPECT_EQ(v.minor, 18);
    EXPECT_EQ(v.number, 118);
    EXPECT_TRUE(link.writeFile(pcFile("GAME.PEX", QByteArray(5000, 'g'))).isDone());
    DeviceListing info;
    EXPECT_TRUE(link.listFiles(info).isDone());
    EXPECT_EQ(info.fileCount, 1);
    EXPECT_EQ(info.freeSectors, 48);
    EXPECT_EQ(info.freeBytes, 48 * 4096);
    ASSERT_EQ(info.files.size(), 1);
    EXPECT_EQ(info.files[0].name, "game.pex");
    EXPECT_EQ(info.files[0].size, 5000);
}

// The content is 70000 bytes of i * 7 cut to a char, so it spans several sectors and many byte
// values. Deleting twice and reading a missing file both give NoSuchFile, and the failed read
// leaves no PC file.
TEST_F(Link, WriteReadDeleteRoundTrip)
{
    ASSERT_TRUE(emu.start());
    QByteArray content;
    for (int i = 0; i < 70000; ++i)
        content += static_cast<char>(i * 7);
    EXPECT_TRUE(link.writeFile(pcFile("Data.BIN", content)).isDone());
    EXPECT_EQ(deviceNames(), QStringList{"data.bin"});
    QTemporaryDir back;
    EXPECT_TRUE(link.readFile("data.bin", back.path()).isDone());  // folder without a trailing separator
    EXPECT_EQ(readBytes(back.path() + "/data.bin"), content);
    EXPECT_TRUE(link.deleteFile("data.bin").isDone());
    EXPECT_TRUE(deviceNames().isEmpty());
    EXPECT_EQ(link.deleteFile("data.bin").refusal(), DeviceResult::Refusal::NoSuchFile);
    EXPECT_EQ(link.readFile("none.pex", back.path()).refusal(), DeviceResult::Refusal::NoSuchFile);
    EXPECT_FALSE(QFile::exists(back.path() + "/none.pex"));
}

// Names that climb out of the folder, are a dot name, hold a separator or are empty must fail. No
// file may appear either in the given folder or in its parent.
TEST_F(Link, DeviceNamesNeverLeaveTheFolder)
{
    ASSERT_TRUE(emu.start());
    QTemporaryDir back;
    QString inner = back.path() + "/inner";
    QDir().mkpath(inner);
    for (const char* name : {"../escape.pex", "..", ".", "a/b", "a\\b", ""}) {
        const DeviceResult result = link.readFile(name, inner);
        EXPECT_EQ(result.kind(), DeviceResult::Kind::Failed) << name;
    }
    EXPECT_EQ(QDir(back.path()).entryList(QDir::Files).size(), 0);
    EXPECT_EQ(QDir(inner).entryList(QDir::Files).size(), 0);
}

TEST_F(Link, DeviceErrors)
{
    ASSERT_TRUE(emu.start({"--sectors", "2", "--max-files", "2"}));
    EXPECT_EQ(link.writeFile(pcFile("big.pex", QByteArray(3 * 4096, 'b'))).refusal(), DeviceResult::Refusal::Full);
    EXPECT_TRUE(deviceNames().isEmpty());
    EXPECT_TRUE(link.writeFile(pcFile("a.pex", "a")).isDone());
    EXPECT_TRUE(link.writeFile(pcFile("b.pex", "b")).isDone());
    EXPECT_EQ(link.writeFile(pcFile("c.pex", "c")).refusal(), DeviceResult::Refusal::NoEntryFree);
    EXPECT_EQ(link.writeFile(pcFile("name with blank.pex", "x")).refusal(), DeviceResult::Refusal::BadName);
    EXPECT_EQ(link.writeFile(pcFile("abcdefghijklmnopqrstuvwxyz.pex", "x")).refusal(), DeviceResult::Refusal::BadName);
    EXPECT_EQ(deviceErrorText(link.writeFile(pcFile("d.pex", "d"))),
              QStringLiteral("PFFS のディレクトリが一杯でファイルを書き込めない"));
}

// A PC file that does not exist fails without ending the run, so the remaining requests of a run
// can go on.
TEST_F(Link, MissingPcFileIsAPlainFailure)
{
    ASSERT_TRUE(emu.start());
    const DeviceResult result = link.writeFile(dirWithSeparator(pc) + "gone.pex");
    EXPECT_EQ(result.kind(), DeviceResult::Kind::Failed);
    EXPECT_FALSE(result.endsRun());
}

// With --stop-after 1 the emulator answers the version request, then stays silent. The write times
// out as NoAnswer rather than LinkLost.
TEST_F(Link, DeviceThatStopsAnsweringTimesOut)
{
    ASSERT_TRUE(emu.start({"--stop-after", "1"}));
    BiosVersion v;
    EXPECT_TRUE(link.biosVersion(v).isDone());
    EXPECT_EQ(link.writeFile(pcFile("a.pex", "a")).kind(), DeviceResult::Kind::NoAnswer);
}

// A device that hangs up is a lost connection: told apart from one that stops answering.
TEST_F(Link, ADroppedConnectionIsALostConnection)
{
    // With --drop-after 0 the device hangs up on the first request. Each later call is again
    // LinkLost, with the cable message, and ends the run.
    ASSERT_TRUE(emu.start({"--drop-after", "0"}));
    DeviceListing info;
    EXPECT_EQ(link.listFiles(info).kind(), DeviceResult::Kind::LinkLost);
    EXPECT_EQ(deviceResultText(link.listFiles(info)), QStringLiteral("P/ECEとの接続が切れました（ケーブルを確かめて下さい）"));
    EXPECT_TRUE(link.listFiles(info).endsRun());
}

// --stop-after 0 keeps the device silent, so writeFile is still waiting when the other thread
// kills the emulator at 300 ms. The hang-up shows as LinkLost, the source file is untouched, and
// afterwards nothing listens, so the next request is no device.
TEST_F(Link, DeviceKilledDuringASend)
{
    ASSERT_TRUE(emu.start({"--stop-after", "0"}));
    QString file = pcFile("keep.pex", QByteArray(9000, 'k'));
    std::thread killer([this] {
        QThread::msleep(300);
        emu.killNow();
    });
    const DeviceResult result = link.writeFile(file);
    killer.join();
    EXPECT_EQ(result.kind(), DeviceResult::Kind::LinkLost);  // the device went away mid-request
    EXPECT_EQ(readBytes(file), QByteArray(9000, 'k'));
    BiosVersion v;
    EXPECT_TRUE(link.biosVersion(v).isNoDevice());  // gone: no device
}

// Each junk frame goes over its own raw connection, which is aborted after a short wait for any
// reply. The device must then still answer a version request and take a write.
TEST_F(Link, MalformedAndOversizedFramesDoNotHurtTheDevice)
{
    ASSERT_TRUE(emu.start());
    const QByteArray junk[] = {
        QByteArray("\x05\x00\x00\x00\xff\x01\x02\x03\x04", 9),   // unknown operation
        QByteArray("\x01\x00\x00\x00\x04", 5),                   // a write without its fields
        QByteArray("\x09\x00\x00\x00\x03\xff\xff\xff\x7f\x00\x00\x00\x00", 13),  // a huge name length
        QByteArray("\xff\xff\xff\xff", 4),                       // a frame above the limit
    };
    for (const QByteArray& bytes : junk) {
        QLocalSocket socket;
        socket.connectToServer(devlink::socketPath());
        ASSERT_TRUE(socket.waitForConnected(2000));
        socket.write(bytes);
        socket.waitForBytesWritten(1000);
        socket.waitForReadyRead(300);
        socket.abort();
    }
    BiosVersion v;
    EXPECT_TRUE(link.biosVersion(v).isDone());
    EXPECT_TRUE(link.writeFile(pcFile("ok.pex", "ok")).isDone());
}

// rawRequest sends setClock on a DeviceSession directly. emu.run queries the emulator's image for
// the status and ls texts, and the default directory holds 96 entries.
TEST_F(Link, StatusAndListForPeople)
{
    ASSERT_TRUE(emu.start({"--bios", "1.5"}));  // written as a version: 1.50
    link.writeFile(pcFile("a.pex", "aaa"));
    rawRequest([](DeviceSession& device) { return device.setClock(2027, 1, 2, 3, 4, 0); });
    QString status = emu.run("status");
    EXPECT_TRUE(status.contains("bios: 1.50")) << status.toStdString();
    EXPECT_TRUE(status.contains("clock: 2027-01-02 03:04:00")) << status.toStdString();
    EXPECT_TRUE(status.contains("files: 1 of 96")) << status.toStdString();
    EXPECT_EQ(emu.run("ls"), "a.pex\t3\n");
}

// A time no device clock holds is refused by the device and never sent by the program.
TEST_F(Link, TheClockTakesOnlyRealTimes)
{
    // Result 0 means accepted and 1 refused. Only years 2000 to 2099 pass, February 29 only in a
    // leap year, and hour, minute and second must stay below 24, 60 and 60.
    ASSERT_TRUE(emu.start());
    struct Case {
        int year, month, day, hour, minute, second;
        int result;
    } cases[] = {
        {2027, 1, 2, 3, 4, 0, 0},   {2027, 13, 1, 0, 0, 0, 1}, {-1, 1, 1, 0, 0, 0, 1},   {2027, 2, 29, 0, 0, 0, 1},
        {2028, 2, 29, 0, 0, 0, 0},  {2027, 1, 1, 24, 0, 0, 1}, {2027, 1, 1, 0, 60, 0, 1}, {2027, 1, 1, 0, 0, 60, 1},
        {1999, 12, 31, 0, 0, 0, 1}, {2100, 1, 1, 0, 0, 0, 1},  {2099, 12, 31, 23, 59, 59, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rawRequest([&](DeviceSession& device) {
                      return device.setClock(c.year, c.month, c.day, c.hour, c.minute, c.second);
                  }),
                  c.result)
            << c.year << "-" << c.month << "-" << c.day << " " << c.hour << ":" << c.minute << ":" << c.second;
    }
    // The last case is accepted, so status shows that time.
    EXPECT_TRUE(emu.run("status").contains("clock: 2099-12-31 23:59:59"));
    emu.kill();
    // The program checks first: the device is not asked.
    ScriptedDevice device([](const ScriptedRequest&) { return ScriptedAnswer{scripted::plain(0)}; });
    EXPECT_EQ(link.setClock(QDateTime(QDate(2100, 1, 1), QTime(0, 0))).kind(), DeviceResult::Kind::Failed);
    EXPECT_TRUE(device.requests().isEmpty());
    EXPECT_TRUE(link.setClock(QDateTime(QDate(2099, 1, 1), QTime(0, 0))).isDone());
    EXPECT_EQ(device.requests(), QList<devlink::Op>{devlink::Op::RtcSet});
}

TEST_F(Link, SecondDeviceIsRefusedBeforeTouchingAnyImage)
{
    ASSERT_TRUE(emu.start());
    const QString fresh = dirWithSeparator(pc) + "fresh.img";
    const QString existing = emu.imagePath();
    const QByteArray before = readBytes(existing);
    // A second emulator exits with code 2 whether its image is new or the one in use, even when
    // asking for a different sector count. The new image file is not created and the existing
    // image's bytes stay the same.
    for (const QStringList& arguments : {QStringList{"--image", fresh}, QStringList{"--image", existing, "--sectors", "4"}}) {
        QProcess second;
        second.start(PECE_EMU_PATH, arguments);
        ASSERT_TRUE(second.waitForFinished(10000));
        EXPECT_EQ(second.exitCode(), 2);
        EXPECT_TRUE(second.readAllStandardError().contains("a device already answers")) << arguments.join(' ').toStdString();
    }
    EXPECT_FALSE(QFile::exists(fresh));
    EXPECT_EQ(readBytes(existing), before);
    BiosVersion version;
    EXPECT_TRUE(link.biosVersion(version).isDone());  // the first one answers on
}

// One minor digit counts as tens, so 1.5 is 1.50, while two digits stand as written. The refused
// forms are a missing minor, three digits, a letter, no dot, a sign and a character outside ASCII;
// each exits with code 2.
TEST_F(Link, BiosVersionsAsWritten)
{
    struct Case {
        const char* option;
        const char* shown;  // by status, always two digits
    };
    for (const Case& c : {Case{"1.5", "bios: 1.50"}, Case{"1.05", "bios: 1.05"}, Case{"2.0", "bios: 2.00"}}) {
        ASSERT_TRUE(emu.start({"--bios", c.option}));
        EXPECT_TRUE(emu.run("status").contains(c.shown)) << c.option;
        emu.kill();
    }
    for (const char* bad : {"1.", "1.123", "1.x", "1", "1.-5", "1.\u0665"}) {
        QProcess p;
        p.start(PECE_EMU_PATH, {"--image", dirWithSeparator(pc) + "bad.img", "--bios", QString::fromUtf8(bad)});
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), 2) << bad;
    }
}

// A reply that cannot be a reply to its request is said to be unreadable,
// never taken for a device that did not answer nor for what it seems to say.
TEST_F(Link, RepliesOfAnotherShapeAreUnreadable)
{
    using devlink::Writer;
    // Each case scripts one framed reply body. A version body is a status, the version with major
    // in the high byte and minor in the low byte, then optional maximum file count and change
    // mark. 0x114 is 1.20, while a minor of 200, 255.255, negatives, 0 and 65535 files are
    // refused. Status codes such as -1, -2 and -6 are unreadable when they come from a device.
    enum class Ask { Version, List, Read, Write };
    struct Case {
        const char* what;
        Ask ask;
        QByteArray reply;  // the body
        DeviceResult::Kind kind;
    } cases[] = {
        {"version without its fields", Ask::Version, Writer().i32(0).body(), DeviceResult::Kind::Unreadable},
        {"version with bytes after it", Ask::Version, Writer().i32(0).i32(0x114).i32(96).u8(1).body(),
         DeviceResult::Kind::Unreadable},
        {"version 255.255", Ask::Version, Writer().i32(0).i32(0xFFFF).i32(96).body(), DeviceResult::Kind::Unreadable},
        {"version 1.200", Ask::Version, Writer().i32(0).i32(0x1C8).i32(96).body(), DeviceResult::Kind::Unreadable},
        {"a negative version", Ask::Version, Writer().i32(0).i32(-1).i32(96).body(), DeviceResult::Kind::Unreadable},
        {"65535 files at most", Ask::Version, Writer().i32(0).i32(0x114).i32(65535).body(), DeviceResult::Kind::Unreadable},
        {"no file at most", Ask::Version, Writer().i32(0).i32(0x114).i32(0).body(), DeviceResult::Kind::Unreadable},
        {"version 1.20 and 96 files", Ask::Version, Writer().i32(0).i32(0x114).i32(96).body(), DeviceResult::Kind::Done},
        {"version without the files", Ask::Version, Writer().i32(0).i32(0x114).body(), DeviceResult::Kind::Done},
        {"version with a change mark", Ask::Version, Writer().i32(0).i32(0x114).i32(96).i32(-7).body(),
         DeviceResult::Kind::Done},
        {"version with a change mark cut short", Ask::Version, Writer().i32(0).i32(0x114).i32(96).body() + "\1\2",
         DeviceResult::Kind::Unreadable},
        {"version with bytes after the change mark", Ask::Version,
         Writer().i32(0).i32(0x114).i32(96).i32(5).u8(0).body(), DeviceResult::Kind::Unreadable},
        {"listing without its text", Ask::List, Writer().i32(0).body(), DeviceResult::Kind::Unreadable},
        {"listing whose length is beyond the frame", Ask::List,
         Writer().i32(0).i32(1000).body() + "  1 sectors (4096 bytes free)\n", DeviceResult::Kind::Unreadable},
        {"listing with a negative length", Ask::List, Writer().i32(0).i32(-5).body(), DeviceResult::Kind::Unreadable},
        {"listing with a NUL", Ask::List, Writer().i32(0).bytes(QByteArray("  0:  1 a\0b\n  1 sectors (4096 bytes free)\n", 43)).body(),
         DeviceResult::Kind::Unreadable},
        {"a failed listing with text", Ask::List, Writer().i32(1).bytes("x").body(), DeviceResult::Kind::Unreadable},
        {"a failed listing", Ask::List, Writer().i32(1).body(), DeviceResult::Kind::Failed},
        {"read answered as a write", Ask::Read, Writer().i32(0).body(), DeviceResult::Kind::Unreadable},
        {"read with bytes after the content", Ask::Read, Writer().i32(0).bytes("abc").u8(0).body(),
         DeviceResult::Kind::Unreadable},
        {"read whose length is beyond the frame", Ask::Read, Writer().i32(0).i32(50 << 20).body() + "abc",
         DeviceResult::Kind::Unreadable},
        {"a failed read", Ask::Read, Writer().i32(1).bytes({}).body(), DeviceResult::Kind::Refused},
        {"write answered as a read", Ask::Write, Writer().i32(0).bytes("abc").body(), DeviceResult::Kind::Unreadable},
        {"write answered with a byte too few", Ask::Write, QByteArray(3, '\0'), DeviceResult::Kind::Unreadable},
        {"write done", Ask::Write, Writer().i32(0).body(), DeviceResult::Kind::Done},
        {"a device that says the user stopped", Ask::Write, Writer().i32(-6).body(), DeviceResult::Kind::Unreadable},
        {"a device that says there is none", Ask::Write, Writer().i32(-1).body(), DeviceResult::Kind::Unreadable},
        {"a read the PC could not write, says the device", Ask::Read, Writer().i32(-2).bytes({}).body(),
         DeviceResult::Kind::Unreadable},
        {"a listing stopped, says the device", Ask::List, Writer().i32(-6).body(), DeviceResult::Kind::Unreadable},
        {"a version of no device, says the device", Ask::Version, Writer().i32(-1).body(), DeviceResult::Kind::Unreadable},
    };
    const QString source = pcFile("a.pex", "abc");
    // Every request is answered with the same bytes, whatever it asks.
    for (const Case& c : cases) {
        ScriptedDevice device([&](const ScriptedRequest&) { return ScriptedAnswer{devlink::frame(c.reply)}; });
        ASSERT_TRUE(device.listening());
        DeviceResult result;
        BiosVersion version;
        DeviceListing listing{3, 4, 5, {}};
        QTemporaryDir into;
        switch (c.ask) {
        case Ask::Version: result = link.biosVersion(version); break;
        case Ask::List: result = link.listFiles(listing); break;
        case Ask::Read: result = link.readFile("a.pex", into.path()); break;
        case Ask::Write: result = link.writeFile(source); break;
        }
        EXPECT_EQ(result.kind(), c.kind) << c.what;
        // A version that is not Done must show number 0 and no change mark.
        if (c.ask == Ask::Version && !result.isDone()) {
            EXPECT_EQ(version.number, 0) << c.what << ": no version is shown";
            EXPECT_FALSE(version.changeMark) << c.what;
        }
        if (c.ask == Ask::Version && result.isDone()) {
            // The change mark is set exactly when the body holds four i32 fields, 16 bytes.
            EXPECT_EQ(version.changeMark.has_value(), c.reply.size() == 16) << c.what;
        }
        // No case here gives a Done listing, so the preset file count must survive every case.
        EXPECT_EQ(listing.fileCount, 3) << c.what << ": the listing is left alone";
        EXPECT_TRUE(QDir(into.path()).isEmpty()) << c.what << ": no PC file";
    }
}

// A slow link to test with: every request waits for its bytes at the rate,
// and for the latency; the results are the same.
TEST_F(Link, ASlowLinkTakesItsTimeAndGivesTheSameResults)
{
    // At 50000 bytes a second with 200 ms latency, even the small version request takes at least
    // the latency. A 50000-byte write takes at least 1200 ms.
    ASSERT_TRUE(emu.start({"--rate", "50000", "--latency", "200"}));
    QElapsedTimer took;
    took.start();
    BiosVersion v;
    EXPECT_TRUE(link.biosVersion(v).isDone());
    EXPECT_GE(took.elapsed(), 200);
    const QByteArray content(50000, 's');
    took.start();
    EXPECT_TRUE(link.writeFile(pcFile("slow.dat", content)).isDone());
    EXPECT_GE(took.elapsed(), 1000 + 200);  // 50,000 bytes at 50,000 a second, and the latency
    QTemporaryDir back;
    EXPECT_TRUE(link.readFile("slow.dat", back.path()).isDone());
    EXPECT_EQ(readBytes(back.path() + "/slow.dat"), content);
}

// A file that takes longer to cross a slow link than the reply timeout is not
// a device that stopped answering: the request is given its bytes' time, and
// a reply that keeps coming is waited for.
TEST_F(Link, AFileSlowerThanTheReplyTimeoutStillGoesBothWays)
{
    // At 3000 bytes a second each 6000-byte transfer takes about two seconds, longer than the
    // reply timeout. This passes only if the timeout does not cover the whole transfer.
    ASSERT_TRUE(emu.start({"--rate", "3000"}));
    const QByteArray content(6000, 'z');  // two seconds each way, beyond the 1.5 s timeout
    EXPECT_TRUE(link.writeFile(pcFile("big.dat", content)).isDone());
    QTemporaryDir back;
    EXPECT_TRUE(link.readFile("big.dat", back.path()).isDone());
    EXPECT_EQ(readBytes(back.path() + "/big.dat"), content);
}

namespace {

// A Read reply whose header promises 50 MiB, of which only `sent` bytes of
// content follow.
QByteArray promisedReply(int sent)
{
    // The frame length of 50 MiB covers the 8 bytes of status and content length plus kPromised -
    // 8 bytes of content. The frame looks whole, and only the bytes never arrive.
    constexpr qint32 kPromised = 50 * 1024 * 1024;
    return devlink::Writer().i32(kPromised).i32(0).i32(kPromised - 8).body() + QByteArray(sent, 't');
}

// Answers every Read with the answer given; everything else as a small device.
DeviceScript readsAnswered(const ScriptedAnswer& answer)
{
    // The lambda is mutable and owns one scripted::Files, so writes, listings and deletes between
    // requests see the same files. Only Read gets the fixed answer.
    return [answer, files = scripted::Files{}](const ScriptedRequest& request) mutable {
        return request.op == devlink::Op::Read ? answer : files.answer(request);
    };
}

// A listener that takes no connection and whose queue is full: a program
// connecting to it waits, as it would for a device too busy to take it.
class FullListener {
public:
    // The socket is bound to the device path with a backlog of 0 and never accepts. Non-blocking
    // connects fill its queue until one fails with EAGAIN, within 64 tries. If the path does not
    // fit sun_path or any setup call fails, full_ stays false.
    FullListener()
    {
        path_ = QFile::encodeName(devlink::socketPath());
        if (!devlink::prepareSocketFolder() || size_t(path_.size()) >= sizeof(sockaddr_un::sun_path))
            return;
        ::unlink(path_.constData());
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // No terminator is copied. The zeroed address and the size check before it leave room for
        // the NUL.
        std::memcpy(address.sun_path, path_.constData(), size_t(path_.size()));
        const auto* at = reinterpret_cast<const sockaddr*>(&address);
        listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (listener_ < 0 || ::bind(listener_, at, sizeof address) != 0 || ::listen(listener_, 0) != 0)
            return;
        for (int i = 0; i < 64 && !full_; ++i) {
            const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
            if (::connect(client, at, sizeof address) == 0) {
                clients_.push_back(client);
            } else {
                full_ = errno == EAGAIN;
                ::close(client);
            }
        }
    }
    // The path is unlinked only when a listening socket was created.
    ~FullListener()
    {
        for (const int client : clients_)
            ::close(client);
        if (listener_ >= 0) {
            ::close(listener_);
            ::unlink(path_.constData());
        }
    }
    FullListener(const FullListener&) = delete;
    FullListener& operator=(const FullListener&) = delete;
    bool full() const { return full_; }

private:
    QByteArray path_;
    int listener_ = -1;
    std::vector<int> clients_;
    bool full_ = false;
};

}  // namespace

// A reply that keeps coming must still end: once begun, it keeps up with
// 2,000 bytes a second after the reply timeout's grace, and each piece comes
// within the reply timeout. One that promises 50 MiB and then trickles is no
// answer (or a lost link when the device hangs up first), and no PC file is
// written.
TEST_F(Link, AReplyThatTricklesEnds)
{
    // Each answer is given as bytes, bytes per piece, milliseconds between pieces and, in the last
    // case, a hang-up. One byte a second, one byte every 2 s and 100 bytes a second all fall below
    // 2000 bytes a second, so each ends as NoAnswer within 15 s. In the last case the device
    // breaks off after four bytes, giving LinkLost. Every result ends the run and leaves no PC
    // file.
    const struct {
        const char* what;
        int timeoutMs;
        ScriptedAnswer answer;
        DeviceResult::Kind kind;
    } cases[] = {
        {"a byte a second, each within the timeout", 1500, {promisedReply(600), 1, 1000}, DeviceResult::Kind::NoAnswer},
        {"a byte every 2 s, the program's own timeout", kDefaultReplyTimeoutMs, {promisedReply(600), 1, 2000},
         DeviceResult::Kind::NoAnswer},
        {"100 bytes a second in quick pieces", 1500, {promisedReply(6000), 10, 100}, DeviceResult::Kind::NoAnswer},
        {"a trickle the device breaks off", 1500, {promisedReply(4), 4, 200, true}, DeviceResult::Kind::LinkLost},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedDevice device(readsAnswered(c.answer));
        ASSERT_TRUE(device.listening());
        QTemporaryDir into;
        QElapsedTimer took;
        took.start();
        // A link built with its own reply timeout, apart from the fixture's link.
        const DeviceResult result = DeviceLink(c.timeoutMs).readFile("big.dat", into.path());
        EXPECT_LT(took.elapsed(), 15000);
        EXPECT_EQ(result.kind(), c.kind);
        EXPECT_TRUE(result.endsRun());
        EXPECT_TRUE(QDir(into.path()).isEmpty());
    }
}

// A reply whose length is beyond what its request can be answered with is no
// reply to it: said at once, not waited for at the slowest rate for hours.
TEST_F(Link, AReplyLongerThanItsRequestAllowsIsUnreadableAtOnce)
{
    // Pieces of 200 bytes every 100 ms keep exactly 2000 bytes a second, so the rate rule alone
    // would wait for hours. The 50 MiB length is too long for any of these requests, which must be
    // called Unreadable within 3 s.
    enum class Ask { Version, List, Write, Delete };
    const Ask asks[] = {Ask::Version, Ask::List, Ask::Write, Ask::Delete};
    const QString source = pcFile("a.pex", "abc");
    for (const Ask ask : asks) {
        SCOPED_TRACE(int(ask));
        // 2,000 bytes a second: never overdue, for hours.
        ScriptedDevice device([](const ScriptedRequest&) { return ScriptedAnswer{promisedReply(200000), 200, 100}; });
        QElapsedTimer took;
        took.start();
        DeviceListing listing;
        BiosVersion version;
        const DeviceResult result = ask == Ask::Version ? link.biosVersion(version)
                                    : ask == Ask::List  ? link.listFiles(listing)
                                    : ask == Ask::Write ? link.writeFile(source)
                                                        : link.deleteFile("a.pex");
        EXPECT_EQ(result.kind(), DeviceResult::Kind::Unreadable);
        EXPECT_LT(took.elapsed(), 3000);
    }
}

// A slow device that keeps up with the slowest link is waited for however long
// its reply takes, also well beyond the reply timeout.
TEST_F(Link, ASteadySlowReplyIsWaitedFor)
{
    // 3000 and 2200 bytes a second, each for three seconds, stay above the 2000-byte floor. Both
    // must be read whole though they run past the reply timeout. The letter cycle makes misplaced
    // bytes show in the comparison.
    const struct {
        const char* what;
        int pieceBytes;
        int pieceDelayMs;
        int bytes;
    } cases[] = {
        {"3,000 bytes a second for 3 s", 300, 100, 9000},
        {"2,200 bytes a second for 3 s", 220, 100, 6600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray content;
        for (int i = 0; i < c.bytes; ++i)
            content += char('a' + i % 26);
        ScriptedDevice device(readsAnswered({scripted::content(content), c.pieceBytes, c.pieceDelayMs}));
        ASSERT_TRUE(device.listening());
        QTemporaryDir into;
        EXPECT_TRUE(link.readFile("slow.dat", into.path()).isDone());
        EXPECT_EQ(readBytes(into.path() + "/slow.dat"), content);
    }
}

// A stop asked for from another thread ends the request in hand within a
// second wherever it waits, closing the connection: the result is Stopped,
// and no PC file is written. A link stopped before it asks sends nothing.
TEST_F(Link, AStopEndsTheRequestInHand)
{
    // Trickling sends the 50 MiB promise a byte every 100 ms, Silent never replies, and Busy
    // leaves the connect waiting on a full queue. A stop time of -1 requests the stop before the
    // request is made.
    enum class Device { Trickling, Silent, Busy };
    const struct {
        const char* what;
        Device device;
        int stopAfterMs;  // -1: before the request
    } cases[] = {
        {"in the middle of a trickling reply", Device::Trickling, 400},
        {"before the reply begins", Device::Silent, 300},
        {"while connecting to a device too busy to take it", Device::Busy, 300},
        {"before the request", Device::Silent, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<ScriptedDevice> device;
        std::unique_ptr<FullListener> busy;
        if (c.device == Device::Busy) {
            busy = std::make_unique<FullListener>();
            ASSERT_TRUE(busy->full());
        } else {
            ScriptedAnswer answer{promisedReply(600), 1, 100};
            answer.silent = c.device == Device::Silent;
            device = std::make_unique<ScriptedDevice>(readsAnswered(answer));
            ASSERT_TRUE(device->listening());
        }
        Progress progress;
        if (c.stopAfterMs < 0)
            progress.requestStop();
        QElapsedTimer took;
        took.start();
        std::thread viewer([&] {
            if (c.stopAfterMs >= 0) {
                QThread::msleep(static_cast<unsigned long>(c.stopAfterMs));
                progress.requestStop();
            }
        });
        QTemporaryDir into;
        // stoppingWhen gives a copy of the link watching progress. The fixture's link is checked
        // afterwards to be unaffected.
        const DeviceResult result = link.stoppingWhen(progress).readFile("big.dat", into.path());
        const qint64 elapsed = took.elapsed();
        viewer.join();
        EXPECT_EQ(result.kind(), DeviceResult::Kind::Stopped);
        // The time is measured from the stop, not from the start, and must stay under 3 s.
        EXPECT_LT(elapsed - std::max(c.stopAfterMs, 0), 3000);
        EXPECT_TRUE(QDir(into.path()).isEmpty());
        if (c.stopAfterMs < 0) {
            // A link stopped beforehand must never reach the device.
            EXPECT_TRUE(device->requests().isEmpty());
        }
        // The link it was copied from is not stopped.
        if (device) {
            // The scripted files answer NoSuchFile, which shows the original link still sends
            // requests. Busy has no scripted device, so it is skipped.
            EXPECT_EQ(link.deleteFile("none.dat").refusal(), DeviceResult::Refusal::NoSuchFile);
        }
    }
}

// A file crossing a slow link tells its progress while it goes, both ways: the
// bar moves part-way before the file is over, never back. A stop in the middle
// of a send leaves the file off the device.
TEST_F(Link, AFileOnASlowLinkShowsHowFarItHasCome)
{
    // At 40000 bytes a second, 80000 bytes take two seconds each way. The passes share one
    // emulator: Out writes part.dat, In reads it back, and OutStopped deletes it first, then stops
    // once a quarter has gone.
    ASSERT_TRUE(emu.start({"--rate", "40000"}));
    const QByteArray content(80000, 'p');  // 2 s each way
    const QString source = pcFile("part.dat", content);
    enum class Way { Out, In, OutStopped };
    for (const Way way : {Way::Out, Way::In, Way::OutStopped}) {
        SCOPED_TRACE(static_cast<int>(way));
        if (way == Way::OutStopped) {
            ASSERT_TRUE(link.deleteFile("part.dat").isDone());
        }
        Progress progress;
        progress.setTotals(1, content.size());
        progress.startItem("part.dat", content.size());
        QTemporaryDir into;
        DeviceResult result;
        std::thread work([&] {
            // reportingTo gives a copy of the link that reports bytes into progress. The read is
            // told the expected size.
            const DeviceLink watched = link.reportingTo(progress);
            result = way == Way::In ? watched.readFile("part.dat", into.path(), nullptr, content.size())
                                    : watched.writeFile(source);
        });
        QList<qint64> seen;
        QElapsedTimer clock;
        clock.start();
        // Progress is sampled every 50 ms for at most 6 s. The loop stops on a backward step, on
        // the full size or on a stop.
        while (clock.elapsed() < 6000) {
            const Progress::State now = progress.state();
            seen << now.bytesDone;
            if (way == Way::OutStopped && now.bytesDone >= content.size() / 4)
                progress.requestStop();
            if (seen.size() > 1 && seen.last() < seen[seen.size() - 2])
                break;
            if (now.bytesDone >= content.size() || progress.stopRequested())
                break;
            QThread::msleep(50);
        }
        work.join();
        EXPECT_TRUE(std::is_sorted(seen.cbegin(), seen.cend())) << "the bar never goes back";
        // Samples strictly between 10% and 90% of the file count as part-way. At 50 ms over about
        // two seconds there should be well over five.
        const auto partWay = std::count_if(seen.cbegin(), seen.cend(), [&](qint64 bytes) {
            return bytes > content.size() / 10 && bytes < content.size() * 9 / 10;
        });
        EXPECT_GE(partWay, 5) << "the bar moves while the file goes";
        if (way == Way::OutStopped) {
            EXPECT_EQ(result.kind(), DeviceResult::Kind::Stopped);
            // After a stop mid-send, the device must hold no part.dat.
            EXPECT_TRUE(emu.fileNames().isEmpty()) << "no file half-written";
            continue;
        }
        EXPECT_TRUE(result.isDone());
        if (way == Way::In) {
            EXPECT_EQ(readBytes(into.path() + "/part.dat"), content);
        }
    }
}
