// pece against a real pece-emu: every command, the bad inputs, a device that stops.
#include "cli/pececommands.h"
#include "backup/backupsets.h"
#include "support/devicefixture.h"
#include "support/librarydevice.h"
#include "device/devicename.h"
#include "support/processrun.h"
#include "support/scripteddevice.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>
#include <QThread>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Outcome {
    int status = -1;
    QString out;
    QString err;
};

class Pece : public DeviceFixture {
protected:
    Outcome pece(const QStringList& arguments, bool progress = false)
    {
        Outcome o;
        QTextStream out(&o.out);
        QTextStream err(&o.err);
        o.status = runPece(arguments, out, err, progress);
        out.flush();
        err.flush();
        return o;
    }
    QString pcFolder(const QString& name)
    {
        const QString path = dirWithSeparator(pc) + name;
        QDir().mkpath(path);
        return path;
    }
    QByteArray onDevice(const QString& name) const
    {
        QByteArray bytes;
        auto image = emu.image();
        return image && image->read(name.toLatin1(), bytes) == 0 ? bytes : QByteArray("<absent>");
    }
};

// A clock set so many milliseconds before the next minute, running in real time.
class MinuteAhead : public ClockSource {
public:
    explicit MinuteAhead(int msBefore)
    {
        const QDateTime real = QDateTime::currentDateTime();
        QDateTime target = real.addSecs(120);
        target.setTime(QTime(target.time().hour(), target.time().minute()));
        offsetMs_ = real.msecsTo(target) - msBefore;
    }
    QDateTime now() const override { return QDateTime::currentDateTime().addMSecs(offsetMs_); }

private:
    qint64 offsetMs_ = 0;
};

}  // namespace

TEST_F(Pece, WrongCommandLinesAreUsageErrorsBeforeAnyDeviceWork)
{
    const QString longName = QString(25, u'a');
    struct Case {
        QStringList arguments;
        const char* said;
    };
    const Case cases[] = {
        {{}, "コマンドを指定して下さい"},
        {{"frob"}, "「frob」というコマンドはありません"},
        {{"ls", "-x"}, "ls には -x を指定できません"},
        {{"version", "extra"}, "使い方: pece version"},
        {{"get"}, "使い方: pece get"},
        {{"get", "a/b"}, "「a/b」: P/ECEのファイル名にできない名前です"},
        {{"get", ".."}, "「..」: P/ECEのファイル名にできない名前です"},
        {{"get", "a\\b"}, "P/ECEのファイル名にできない名前です"},
        {{"get", longName}, "24バイトまで"},
        {{"rm", "a b"}, "「a b」: ファイル名に空白が含まれています"},
        {{"get", "x", "-o"}, "-o にはフォルダを指定して下さい"},
        {{"rm", "../x"}, "P/ECEのファイル名にできない名前です"},
        {{"run", "game.PEX"}, "小文字の NAME.pex"},
        {{"run", "a.pex", "b.pex"}, "使い方: pece run NAME"},
        {{"backup"}, "使い方: pece backup"},
        {{"restore", "dir", "--clear", "--wipe"}, "restore には --wipe を指定できません"},
    };
    for (const Case& c : cases) {
        const Outcome o = pece(c.arguments);
        const std::string what = c.arguments.join(' ').toStdString();
        EXPECT_EQ(o.status, 2) << what;
        EXPECT_TRUE(o.err.contains(QString::fromUtf8(c.said))) << what << ": " << o.err.toStdString();
        EXPECT_TRUE(o.err.contains("--help")) << what;
        EXPECT_TRUE(o.out.isEmpty()) << what;
    }
    // A PC file whose device name would be too long is refused before anything is sent.
    ASSERT_TRUE(emu.start());
    const Outcome tooLong = pece({"put", pcFile("short.pex", "s"), pcFile(longName + ".pex", "l")});
    EXPECT_EQ(tooLong.status, 2);
    EXPECT_TRUE(deviceNames().isEmpty());
}

TEST_F(Pece, HelpForEveryCommand)
{
    const Outcome all = pece({"--help"});
    EXPECT_EQ(all.status, 0);
    for (const char* command :
         {"version", "ls", "get", "put", "rm", "run", "send", "time", "backup", "backups", "restore", "verify"}) {
        EXPECT_TRUE(all.out.contains(QStringLiteral("pece %1").arg(command))) << command;
        for (const QStringList& ask : {QStringList{command, "--help"}, QStringList{"help", command}}) {
            const Outcome one = pece(ask);
            EXPECT_EQ(one.status, 0) << command;
            EXPECT_TRUE(one.out.startsWith(QStringLiteral("Usage: pece %1").arg(command))) << one.out.toStdString();
        }
    }
    EXPECT_EQ(pece({"--version"}).out, QStringLiteral("pece %1\n").arg(MOKUREN_PROJECT_VERSION));
}

TEST_F(Pece, WithoutADeviceEveryCommandSaysNotConnected)
{
    const QString folder = pcFolder("backup");
    writeBytes(folder + "/a.pex", "a");
    writeBytes(withTrailingSeparator(executableDir()) + "exec.srf", "MOKUREN EXEC.SRF\nlauncher");
    const QString app = pcFile("app.pex", "x");
    const QStringList commands[] = {{"version"}, {"ls"}, {"get", "a.pex", "-o", folder}, {"put", app},
                                    {"rm", "a.pex"}, {"run", "a.pex"}, {"send", app}, {"time"},
                                    {"backup", pcFolder("new")}, {"restore", folder, "--clear"}};
    for (const QStringList& command : commands) {
        const Outcome o = pece(command);
        EXPECT_EQ(o.status, 1) << command.join(' ').toStdString();
        EXPECT_TRUE(o.err.contains(QStringLiteral("pece: P/ECEが接続されていません")))
            << command.join(' ').toStdString() << ": " << o.err.toStdString();
    }
    EXPECT_EQ(readBytes(folder + "/a.pex"), "a");
}

TEST_F(Pece, VersionListPutGetRemove)
{
    ASSERT_TRUE(emu.start({"--bios", "1.5"}));
    EXPECT_EQ(pece({"version"}).out, "1.50\n");

    const QString small = pcFile("Small.DAT", "tiny");
    const QString big = pcFile("big.pex", QByteArray(5000, 'b'));
    const Outcome put = pece({"put", small, big}, true);
    EXPECT_EQ(put.status, 0) << put.err.toStdString();
    // As a terminal gets it: each name on a line of its own, the bar redrawn
    // below it, and cleared at the end.
    const QStringList drawn = put.err.split("\r\033[K");
    ASSERT_EQ(drawn.size(), 4) << put.err.toStdString();
    EXPECT_TRUE(drawn[1].startsWith("small.dat\n[")) << drawn[1].toStdString();
    EXPECT_TRUE(drawn[2].startsWith(QStringLiteral("big.pex\n[####################] 2/2 ファイル  5/5 KiB")))
        << drawn[2].toStdString();
    EXPECT_EQ(drawn[3], "");
    EXPECT_EQ(deviceNames(), (QStringList{"small.dat", "big.pex"}));

    EXPECT_EQ(pece({"ls"}).out, "small.dat\nbig.pex\n");
    EXPECT_EQ(pece({"ls", "-l"}).out, "small.dat\t4\nbig.pex\t5000\n125 sectors ( 512000 bytes ) Free\n");

    const QString into = pcFolder("into");
    const Outcome get = pece({"get", "-o", into, "big.pex", "small.dat"});
    EXPECT_EQ(get.status, 0) << get.err.toStdString();
    EXPECT_EQ(readBytes(into + "/big.pex"), QByteArray(5000, 'b'));
    EXPECT_EQ(readBytes(into + "/small.dat"), "tiny");

    const Outcome missing = pece({"get", "none.pex", "-o", into});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.err.contains("none.pex: ")) << missing.err.toStdString();
    EXPECT_FALSE(QFile::exists(into + "/none.pex"));
    EXPECT_EQ(pece({"get", "big.pex", "-o", into + "/nowhere"}).status, 1);
    EXPECT_EQ(pece({"put", pcFolder("x") + "/absent.pex"}).status, 1);

    EXPECT_EQ(pece({"rm", "small.dat"}).status, 0);
    EXPECT_EQ(deviceNames(), QStringList{"big.pex"});
    const Outcome again = pece({"rm", "small.dat"});
    EXPECT_EQ(again.status, 1);
    EXPECT_TRUE(again.err.startsWith("pece: small.dat: ")) << again.err.toStdString();
}

// A file the device does not hold is told in the same words by run, get and
// rm; the files it does hold are still done.
TEST_F(Pece, AMissingFileIsToldAlikeByEveryCommand)
{
    ASSERT_TRUE(emu.start());
    writeBytes(withTrailingSeparator(executableDir()) + "exec.srf", "MOKUREN EXEC.SRF\nlauncher");
    pece({"put", pcFile("here.dat", "h")});
    const QString into = pcFolder("into");
    const struct {
        QStringList words;
    } cases[] = {{{"run", "gone.pex"}}, {{"get", "-o", into, "gone.pex", "here.dat"}}, {{"rm", "gone.pex", "here.dat"}}};
    for (const auto& c : cases) {
        const Outcome said = pece(c.words);
        EXPECT_EQ(said.status, 1) << c.words.join(' ').toStdString();
        EXPECT_EQ(said.err, QStringLiteral("pece: gone.pex: P/ECEにそのファイルはありません\n")) << c.words.join(' ').toStdString();
    }
    EXPECT_EQ(readBytes(into + "/here.dat"), "h");
    EXPECT_TRUE(deviceNames().isEmpty());
}

TEST_F(Pece, DeviceErrorsComeWithTheWindowsTexts)
{
    ASSERT_TRUE(emu.start({"--sectors", "2"}));
    const Outcome full = pece({"put", pcFile("a.pex", QByteArray(4096, 'a')), pcFile("b.pex", QByteArray(8192, 'b'))});
    EXPECT_EQ(full.status, 1);
    EXPECT_TRUE(full.err.contains(QStringLiteral("PFFS の容量が一杯でファイルを書き込めない"))) << full.err.toStdString();
    EXPECT_EQ(deviceNames(), QStringList{"a.pex"});
}

TEST_F(Pece, RunStartsAProgramThatIsOnTheDevice)
{
    ASSERT_TRUE(emu.start());
    pece({"put", pcFile("game.pex", "g")});
    EXPECT_EQ(pece({"run", "game.pex"}).status, 1);  // no launcher beside the program yet
    writeBytes(withTrailingSeparator(executableDir()) + "exec.srf", "MOKUREN EXEC.SRF\nlauncher");
    const Outcome absent = pece({"run", "other.pex"});
    EXPECT_EQ(absent.status, 1);
    EXPECT_TRUE(absent.err.contains(QStringLiteral("other.pex: P/ECEにそのファイルはありません")));
    const Outcome run = pece({"run", "game.pex"});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(emu.image()->lastStarted, "game.pex");
}

TEST_F(Pece, SendPutsTheWholeFileSetAfterTheWindowsChecks)
{
    const QString dir = pcFolder("app");
    writeBytes(dir + "/game.mki", "[INSTALL]\r\nTITLE=Game\r\nBIOS=1.20\r\n[FILES]\r\nPEX=Game.pex\r\nN=2\r\n2=Data.DAT\r\n");
    writeBytes(dir + "/Game.pex", "p");
    writeBytes(dir + "/Data.DAT", "d");
    ASSERT_TRUE(emu.start({"--bios", "1.10"}));
    const Outcome old = pece({"send", dir + "/game.mki"});
    EXPECT_EQ(old.status, 1);
    EXPECT_TRUE(old.err.contains(QStringLiteral("現在のP/ECEのBIOSには対応していません"))) << old.err.toStdString();
    EXPECT_TRUE(deviceNames().isEmpty());
    emu.kill();

    ASSERT_TRUE(emu.start({"--bios", "1.20"}));
    const Outcome sent = pece({"send", dir + "/game.mki"});
    EXPECT_EQ(sent.status, 0) << sent.err.toStdString();
    EXPECT_EQ(deviceNames(), (QStringList{"game.pex", "data.dat"}));
    EXPECT_EQ(onDevice("data.dat"), "d");

    QFile::remove(dir + "/Data.DAT");
    const Outcome gone = pece({"send", dir + "/game.mki"});
    EXPECT_EQ(gone.status, 1);
    EXPECT_TRUE(gone.err.contains(QStringLiteral("一部のファイルが見つかりません"))) << gone.err.toStdString();
    EXPECT_EQ(pece({"send", dir + "/nothing.mki"}).status, 1);

    // A bare file name is one in the current folder, its set beside it.
    writeBytes(dir + "/solo.pex", "s");
    const QString was = QDir::currentPath();
    QDir::setCurrent(dir);
    const Outcome bare = pece({"send", "solo.pex"});
    QDir::setCurrent(was);
    EXPECT_EQ(bare.status, 0) << bare.err.toStdString();
    EXPECT_EQ(onDevice("solo.pex"), "s");
}

TEST_F(Pece, SendFindsFilesAsTheReadersDoAndNothingOutsideTheApp)
{
    ASSERT_TRUE(emu.start());
    // Written by the intake as the info file format asks: the image's name in lower case.
    const QString game = pcFolder("game");
    writeBytes(game + "/GAME.PEX", "p");
    writeBytes(game + "/game.mki", "[FILES]\r\nPEX=game.pex\r\nN=1\r\n");
    const Outcome sent = pece({"send", game + "/game.mki"});
    EXPECT_EQ(sent.status, 0) << sent.err.toStdString();
    EXPECT_EQ(deviceNames(), QStringList{"game.pex"});

    writeBytes(dirWithSeparator(pc) + "secret.txt", "secret");
    const QString evil = pcFolder("app2");
    writeBytes(evil + "/evil.pex", "e");
    for (const QByteArray& outside : {QByteArray("..\\secret.txt"), QByteArray("/etc/hostname")}) {
        writeBytes(evil + "/evil.pfs", "evil.pex\r\n" + outside + "\r\n");
        const Outcome refused = pece({"send", evil + "/evil.pfs"});
        EXPECT_EQ(refused.status, 1) << outside.toStdString();
        EXPECT_TRUE(refused.err.contains(QStringLiteral("一部のファイルが見つかりません"))) << refused.err.toStdString();
    }
    EXPECT_EQ(deviceNames(), QStringList{"game.pex"});
}

TEST_F(Pece, GetOntoAFullDiskBlamesTheDiskAndNamesThePcFile)
{
    ASSERT_TRUE(emu.start());
    ASSERT_TRUE(link.writeFile(pcFile("big.dat", QByteArray(3000, 'b'))).isDone());
    const QString into = pcFolder("into");
    const Outcome full = [&] {
        const FileSizeLimit fullDisk(1000);
        return pece({"get", "big.dat", "-o", into});
    }();
    EXPECT_EQ(full.status, 1);
    EXPECT_TRUE(full.err.contains(into + QStringLiteral("/big.dat: PCのファイルに書き込めませんでした"))) << full.err.toStdString();
    EXPECT_FALSE(full.err.contains(QStringLiteral("転送に失敗しました"))) << full.err.toStdString();
    EXPECT_TRUE(QDir(into).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));  // no part of it either
    EXPECT_TRUE(full.err.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << "the system's reason";
    // Each file is told with its own reason.
    ASSERT_TRUE(link.writeFile(pcFile("small.dat", "s")).isDone());
    for (const char* name : {"small.dat", "big.dat"})
        writeBytes(into + "/" + name + "/kept", "folder in the way");
    const Outcome blocked = pece({"get", "small.dat", "big.dat", "-o", into});
    EXPECT_EQ(blocked.status, 1);
    EXPECT_EQ(blocked.err.count(QString::fromLocal8Bit(std::strerror(EISDIR))), 2) << blocked.err.toStdString();
    EXPECT_EQ(readBytes(into + "/big.dat/kept"), "folder in the way");
}

TEST_F(Pece, TimeSetsTheClockWhenTheMinuteTurns)
{
    ASSERT_TRUE(emu.start());
    MinuteAhead clock(700);
    const QDateTime expected = clock.now().addSecs(1);
    const Outcome o = [&] {
        const InstalledClock installed(&clock);
        return pece({"time"}, true);
    }();
    EXPECT_EQ(o.status, 0) << o.err.toStdString();
    EXPECT_TRUE(o.err.contains(QStringLiteral("あと 1 秒で時計を合わせます"))) << o.err.toStdString();
    const DeviceClock set = emu.image()->clock;
    ASSERT_TRUE(set.set);
    EXPECT_EQ(QTime(set.hour, set.minute), QTime(expected.time().hour(), expected.time().minute()));
    EXPECT_EQ(set.second, 0);
    EXPECT_EQ(o.out, QStringLiteral("時計を %1 に合わせました\n").arg(expected.toString("yyyy-MM-dd hh:mm")));
}

// The folder named is the folder used: a bare name is not looked up beside
// the program, in the configuration folder or along PATH, and a long path is
// cleared like any other.
TEST_F(Pece, BackupTakesTheFolderAsGiven)
{
    ASSERT_TRUE(emu.start());
    ASSERT_TRUE(link.writeFile(pcFile("a.dat", "a")).isDone());
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME") + "/mokuren";
    ASSERT_TRUE(QDir().mkpath(config));
    writeBytes(config + "/keep.txt", "the user's");
    const QString work = pcFolder("work");
    const QString before = QDir::currentPath();
    QDir::setCurrent(work);
    const Outcome o = pece({"backup", "mokuren", "--clear"});
    QDir::setCurrent(before);
    EXPECT_EQ(o.status, 0) << o.err.toStdString();
    EXPECT_EQ(readBytes(work + "/mokuren/a.dat"), "a");
    EXPECT_EQ(readBytes(config + "/keep.txt"), "the user's");
    EXPECT_FALSE(QFile::exists(config + "/a.dat"));

    QString deep = pcFolder("deep");
    while (deep.size() < 300)
        deep += "/a-long-folder-name";
    ASSERT_TRUE(QDir().mkpath(deep));
    EXPECT_EQ(pece({"backup", deep}).status, 0);
    ASSERT_TRUE(link.deleteFile("a.dat").isDone());
    ASSERT_TRUE(link.writeFile(pcFile("b.dat", "b")).isDone());
    EXPECT_EQ(pece({"backup", deep, "--clear"}).status, 0);
    EXPECT_FALSE(QFile::exists(deep + "/a.dat"));  // the earlier backup's file, cleared as asked
    EXPECT_EQ(readBytes(deep + "/b.dat"), "b");
}

// 150 files with 24-byte names: a listing of over 5,000 bytes, once cut at 4,096.
TEST_F(Pece, LsAndBackupSeeTheWholeListing)
{
    ASSERT_TRUE(emu.start({"--max-files", "200", "--sectors", "200"}));
    for (int i = 0; i < 150; ++i)
        ASSERT_TRUE(link.writeFile(pcFile(QStringLiteral("a-long-file-name-%1.dat").arg(i, 3, 10, QChar(u'0')), "x")).isDone());
    const Outcome ls = pece({"ls"});
    EXPECT_EQ(ls.status, 0) << ls.err.toStdString();
    EXPECT_EQ(ls.out.count('\n'), 150);
    const QString folder = pcFolder("all");
    EXPECT_EQ(pece({"backup", folder}).status, 0);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 150);
}

TEST_F(Pece, BackupNamesWhatARestoreCannotPutBack)
{
    ASSERT_TRUE(emu.start());
    ASSERT_TRUE(link.writeFile(pcFile("a.dat", "a")).isDone());
    ASSERT_EQ(putRaw("A.DAT", "A"), 0);
    const Outcome o = pece({"backup", pcFolder("twins")});
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(o.err.contains(QStringLiteral("リストアでは戻せない名前があります")) && o.err.contains("A.DAT"))
        << o.err.toStdString();
}

TEST_F(Pece, BackupWipeRestoreGivesBackTheSameBytes)
{
    ASSERT_TRUE(emu.start());
    QMap<QString, QByteArray> files;
    for (int i = 0; i < 6; ++i)
        files.insert(QStringLiteral("file%1.dat").arg(i), QByteArray(1000 * (i + 1), static_cast<char>('a' + i)));
    files.insert("startup.pex", "boot");
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        ASSERT_TRUE(link.writeFile(pcFile(it.key(), it.value())).isDone());

    const QString folder = dirWithSeparator(pc) + "backups/nightly";
    const Outcome backup = pece({"backup", folder}, true);
    EXPECT_EQ(backup.status, 0) << backup.err.toStdString();
    EXPECT_EQ(backup.err.count(".dat\n"), 6);
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        EXPECT_EQ(readBytes(folder + "/" + it.key()), it.value()) << it.key().toStdString();

    EXPECT_EQ(pece(QStringList{"rm"} + files.keys()).status, 0);
    ASSERT_TRUE(deviceNames().isEmpty());
    writeBytes(folder + "/stray.txt", "stray");  // not the device's: left out, and said
    const Outcome restore = pece({"restore", folder, "--keep-startup"});
    EXPECT_EQ(restore.status, 1);
    EXPECT_TRUE(restore.err.contains(QStringLiteral("バックアップの記録にないもの）: stray.txt"))) << restore.err.toStdString();
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        EXPECT_EQ(onDevice(it.key()), it.key() == "startup.pex" ? QByteArray("<absent>") : it.value())
            << it.key().toStdString();
    EXPECT_EQ(onDevice("stray.txt"), "<absent>");

    // --clear: emptied first, all but startup.pex; refused when there is nothing to restore.
    ASSERT_TRUE(link.writeFile(pcFile("startup.pex", "boot")).isDone());
    ASSERT_TRUE(link.writeFile(pcFile("extra.dat", "x")).isDone());
    QFile::remove(folder + "/stray.txt");
    EXPECT_EQ(pece({"restore", folder, "--clear"}).status, 0);
    EXPECT_EQ(onDevice("extra.dat"), "<absent>");
    EXPECT_EQ(onDevice("stray.txt"), "<absent>");
    EXPECT_EQ(onDevice("startup.pex"), "boot");
    const QStringList before = deviceNames();
    const Outcome empty = pece({"restore", pcFolder("empty"), "--clear"});
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(deviceNames(), before);

    // backup --clear clears only what backups put there: a folder that holds
    // anything else is left alone, with exit 1 and the reason.
    writeBytes(folder + "/thesis.odt", "the user's");
    const Outcome refused = pece({"backup", folder, "--clear"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains("thesis.odt")) << refused.err.toStdString();
    EXPECT_EQ(readBytes(folder + "/thesis.odt"), "the user's");
    QFile::remove(folder + "/thesis.odt");
    EXPECT_EQ(pece({"backup", folder, "--clear"}).status, 0);
    EXPECT_EQ(readBytes(folder + "/file5.dat"), files["file5.dat"]);
}

TEST_F(Pece, DeviceStoppedMidwayFailsTheRunAndLeavesNoHalfFile)
{
    ASSERT_TRUE(emu.start());
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(link.writeFile(pcFile(QStringLiteral("f%1.dat").arg(i), QByteArray(3000, 'x'))).isDone());
    emu.kill();
    // Version, listing and two files answered; the third read hangs.
    ASSERT_TRUE(emu.start({"--stop-after", "4"}));
    const QString folder = pcFolder("midway");
    const Outcome o = pece({"backup", folder});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.err.contains(QStringLiteral("バックアップは完了しませんでした")) && o.err.contains("f2.dat、f3.dat、f4.dat"))
        << o.err.toStdString();
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));  // as it was: no half backup
}

// get and rm read the device's listing first: a device that stops or hangs up
// after it leaves each file whole or untouched, and names what was not done.
TEST_F(Pece, GetAndRmCutShortLeaveEveryFileWholeOrUntouched)
{
    ASSERT_TRUE(emu.start());
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(link.writeFile(pcFile(QStringLiteral("f%1.dat").arg(i), QByteArray(3000, char('a' + i)))).isDone());
    emu.kill();

    // Listing and the first file answered; the second read hangs.
    ASSERT_TRUE(emu.start({"--stop-after", "2"}));
    const QString folder = pcFolder("got");
    const Outcome got = pece({"get", "-o", folder, "f0.dat", "f1.dat", "f2.dat"});
    EXPECT_EQ(got.status, 1);
    EXPECT_TRUE(got.err.contains(QStringLiteral("f2.dat: P/ECEが応答しなくなったため、行いませんでした"))) << got.err.toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"f0.dat"});
    EXPECT_EQ(readBytes(folder + "/f0.dat"), QByteArray(3000, 'a'));
    emu.kill();

    // Listing and the first deletion answered; then the device hangs up.
    ASSERT_TRUE(emu.start({"--drop-after", "2"}));
    const Outcome removed = pece({"rm", "f0.dat", "f1.dat", "f2.dat"});
    EXPECT_EQ(removed.status, 1);
    EXPECT_TRUE(removed.err.contains(QStringLiteral("f2.dat: P/ECEが応答しなくなったため、行いませんでした"))) << removed.err.toStdString();
    EXPECT_EQ(deviceNames(), (QStringList{"f1.dat", "f2.dat"}));
    EXPECT_EQ(onDevice("f1.dat"), QByteArray(3000, 'b'));
}

// The program itself: on a terminal without a display, against the same device.
TEST_F(Pece, TheInstalledCommandRunsWithoutADisplay)
{
    ASSERT_TRUE(emu.start());
    const QString program = QFileInfo(QStringLiteral(PECE_EMU_PATH)).absolutePath() + "/pece";
    const ProcessOutcome version = runWithoutDisplay(program, {"version"});
    EXPECT_EQ(version.exitCode, 0) << version.err.toStdString();
    EXPECT_EQ(version.out, "1.20\n");
    const ProcessOutcome put = runWithoutDisplay(program, {"put", pcFile("Cli.PEX", "c")});
    EXPECT_EQ(put.exitCode, 0) << put.err.toStdString();
    EXPECT_EQ(put.err, "");  // no progress when stderr is not a terminal
    EXPECT_EQ(deviceNames(), QStringList{"cli.pex"});
    EXPECT_EQ(runWithoutDisplay(program, {"frob"}).exitCode, 2);
    emu.kill();
    const ProcessOutcome gone = runWithoutDisplay(program, {"ls"});
    EXPECT_EQ(gone.exitCode, 1);
    EXPECT_TRUE(gone.err.contains(QStringLiteral("P/ECEが接続されていません"))) << gone.err.toStdString();
}

// A name the device would refuse stops restore (with or without clearing) and
// put before anything changes, naming the file so its blanks show.
TEST_F(Pece, NamesTheDeviceRefusesStopRestoreAndPutBeforeAnythingChanges)
{
    ASSERT_TRUE(emu.start());
    for (const char* name : {"keep1.dat", "keep2.dat", "startup.pex"})
        ASSERT_TRUE(link.writeFile(pcFile(name, name)).isDone());
    const QStringList before = deviceNames();
    int n = 0;
    for (const QString bad : {" a.pex", "a.pex ", "a:b.pex", "a\tb.pex", "a\nb.pex"}) {
        const QString folder = pcFolder(QStringLiteral("set%1").arg(++n));
        writeBytes(folder + "/good.pex", "g");
        writeBytes(folder + "/" + bad, "b");
        for (const QStringList& options : {QStringList{"--clear"}, QStringList{}}) {
            const Outcome refused = pece(QStringList{"restore", folder} + options);
            EXPECT_EQ(refused.status, 1) << bad.toStdString();
            EXPECT_TRUE(refused.err.contains(visibleName(bad))) << refused.err.toStdString();
            EXPECT_EQ(deviceNames(), before) << bad.toStdString() << " " << options.join(' ').toStdString();
        }
        const Outcome put = pece({"put", folder + "/good.pex", folder + "/" + bad});
        EXPECT_EQ(put.status, 2) << bad.toStdString();
        EXPECT_TRUE(put.err.contains(visibleName(bad))) << put.err.toStdString();
        EXPECT_EQ(deviceNames(), before) << bad.toStdString();
    }
}

// The room a restore checks is the device's own: a small directory refuses a
// set it cannot hold before clearing, a large one takes its own backup back.
TEST_F(Pece, RestoreChecksTheDirectoryTheDeviceHas)
{
    ASSERT_TRUE(emu.start({"--max-files", "10"}));
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(link.writeFile(pcFile(QStringLiteral("old%1.dat").arg(i), "o")).isDone());
    const QStringList before = deviceNames();
    const QString twenty = pcFolder("twenty");
    for (int i = 0; i < 20; ++i)
        writeBytes(twenty + QStringLiteral("/new%1.dat").arg(i, 2, 10, QChar(u'0')), "n");
    const Outcome refused = pece({"restore", twenty, "--clear"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("10 個"))) << refused.err.toStdString();
    EXPECT_EQ(deviceNames(), before);
    emu.kill();

    QFile::remove(emu.imagePath());
    ASSERT_TRUE(emu.start({"--max-files", "500", "--sectors", "1024"}));
    for (int i = 0; i < 400; ++i)
        ASSERT_TRUE(link.writeFile(pcFile(QStringLiteral("f%1.dat").arg(i, 3, 10, QChar(u'0')), "x")).isDone());
    const QString backup = pcFolder("four-hundred");
    ASSERT_EQ(pece({"backup", backup}).status, 0);
    const Outcome restored = pece({"restore", backup, "--clear"});
    EXPECT_EQ(restored.status, 0) << restored.err.toStdString();
    EXPECT_EQ(deviceNames().size(), 400);
}

// A restore that cannot give back every file says so: names equal but for
// case and files that are not plain files stop it before anything changes;
// hidden files are named as left out, and the exit status is not 0.
TEST_F(Pece, RestoreNamesEveryFileItDoesNotPutBack)
{
    ASSERT_TRUE(emu.start());
    for (const char* name : {"keep1.dat", "keep2.dat", "startup.pex"})
        ASSERT_TRUE(link.writeFile(pcFile(name, name)).isDone());
    const QStringList before = deviceNames();
    struct Case {
        const char* what;
        std::function<void(const QString&)> fill;
        QStringList named;
    } cases[] = {
        {"names equal but for case",
         [](const QString& dir) {
             for (const char* name : {"F1.PEX", "f1.pex", "F1.pex"})
                 writeBytes(dir + "/" + name, name);
         },
         {"F1.PEX", "f1.pex", "F1.pex"}},
        {"a named pipe",
         [](const QString& dir) { ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "/pipe.dat").constData(), 0600), 0); },
         {"pipe.dat", QStringLiteral("リンクや特殊なファイル")}},
        {"a name the PC's encoding cannot read",
         [](const QString& dir) {
             const QByteArray raw = QFile::encodeName(dir) + "/\xff\xfe.dat";
             const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0600);
             ASSERT_GE(fd, 0);
             ::close(fd);
         },
         {QStringLiteral("PCの文字コードで読めない")}},
    };
    for (const Case& c : cases) {
        const QString dir = pcFolder(QString::fromLatin1(c.what).replace(' ', '-'));
        writeBytes(dir + "/good.dat", "g");
        c.fill(dir);
        for (const QStringList& options : {QStringList{"--clear"}, QStringList{}}) {
            const Outcome o = pece(QStringList{"restore", dir} + options);
            EXPECT_EQ(o.status, 1) << c.what;
            for (const QString& name : c.named)
                EXPECT_TRUE(o.err.contains(name)) << c.what << ": " << o.err.toStdString();
            EXPECT_EQ(deviceNames(), before) << c.what;
        }
    }

    // Hidden files cannot be device files here: the rest goes, they are named, and 0 is not said.
    const QString dir = pcFolder("hidden");
    writeBytes(dir + "/good.dat", "g");
    writeBytes(dir + "/..pex", "dots");
    writeBytes(dir + "/.profile", "p");
    const Outcome o = pece({"restore", dir});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.err.contains("..pex") && o.err.contains(".profile")) << o.err.toStdString();
    EXPECT_EQ(onDevice("good.dat"), "g");
    // A folder a backup made, with nothing hidden but its record: all went, 0.
    const QString saved = pcFolder("saved");
    ASSERT_EQ(pece({"backup", saved}).status, 0);
    EXPECT_EQ(pece({"restore", saved, "--clear"}).status, 0);
}

// pece tells its failures in the window's language: every message line says
// something in Japanese, whatever failed (file names and commands aside).
TEST_F(Pece, EveryFailureIsToldInOneLanguage)
{
    const QString folder = pcFolder("mixed");
    writeBytes(folder + "/thesis.odt", "the user's");
    const QList<QStringList> offline = {{"frob"}, {"ls"}, {"get", "a.pex"}, {"put", "/no/such.pex"}, {"backup"}};
    const auto check = [](const Outcome& o, const std::string& what) {
        EXPECT_NE(o.status, 0) << what;
        for (const QString& line : o.err.split('\n', Qt::SkipEmptyParts)) {
            const bool japanese = std::any_of(line.cbegin(), line.cend(), [](QChar c) { return c.unicode() >= 0x3000; });
            EXPECT_TRUE(japanese) << what << ": " << line.toStdString();
        }
    };
    for (const QStringList& command : offline)
        check(pece(command), command.join(' ').toStdString());
    ASSERT_TRUE(emu.start());
    check(pece({"backup", folder, "--clear"}), "backup --clear into a folder of the user's");
    check(pece({"get", "none.pex", "-o", folder}), "get of a missing file");
    check(pece({"run", "none.pex"}), "run of a missing file");
    emu.kill();

    // A device that hangs up at the listing: each file asked for is named as not done.
    ASSERT_TRUE(emu.start({"--drop-after", "0"}));
    for (const char* command : {"get", "rm"}) {
        const Outcome o = pece({command, "a.dat", "b.dat"});
        EXPECT_EQ(o.status, 1) << command;
        EXPECT_TRUE(o.err.contains(QStringLiteral("P/ECEとの接続が切れました"))) << o.err.toStdString();
        for (const char* name : {"a.dat", "b.dat"})
            EXPECT_TRUE(o.err.contains(QStringLiteral("%1: P/ECEのファイル一覧を読めなかったため、行いませんでした").arg(name)))
                << command << ": " << o.err.toStdString();
    }
}

// Ctrl+C during a backup or a put stops it, with the window's guarantees:
// the backup folder as it was, whole files on the device.
TEST_F(Pece, CtrlCStopsARunWithStatus130)
{
    ASSERT_TRUE(emu.start({"--rate", "20000"}));
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(link.writeFile(pcFile(QStringLiteral("f%1.dat").arg(i), QByteArray(6000, char('a' + i)))).isDone());
    const QString program = QFileInfo(QStringLiteral(PECE_EMU_PATH)).absolutePath() + "/pece";
    const QString folder = pcFolder("nightly");
    writeBytes(folder + "/mine.txt", "the user's");
    struct Case {
        const char* what;
        QStringList arguments;
        QString said;
    } cases[] = {
        {"backup", {"backup", folder}, QStringLiteral("バックアップを中止しました。保存先は前のままです")},
        {"put", {"put", pcFile("p0.dat", QByteArray(6000, 'p')), pcFile("p1.dat", QByteArray(6000, 'q')),
                 pcFile("p2.dat", QByteArray(6000, 'r')), pcFile("p3.dat", QByteArray(6000, 's'))},
         QStringLiteral("中止しました")},
    };
    for (const Case& c : cases) {
        QProcess pece;
        pece.start(program, c.arguments);
        ASSERT_TRUE(pece.waitForStarted()) << c.what;
        // A file into the run: the staging folder is there, or the first file is on the device.
        QElapsedTimer since;
        since.start();
        while (since.elapsed() < 10000 &&
               QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty() &&
               !deviceNames().contains("p0.dat"))
            QThread::msleep(20);
        QThread::msleep(150);
        ::kill(static_cast<pid_t>(pece.processId()), SIGINT);
        ASSERT_TRUE(pece.waitForFinished(10000)) << c.what;
        EXPECT_EQ(pece.exitStatus(), QProcess::NormalExit) << c.what;
        EXPECT_EQ(pece.exitCode(), 130) << c.what;
        const QString err = QString::fromUtf8(pece.readAllStandardError());
        EXPECT_TRUE(err.contains(c.said)) << c.what << ": " << err.toStdString();
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"mine.txt"});
    const auto image = emu.image();
    ASSERT_TRUE(image);
    int put = 0;
    for (const FlashFile& file : image->files) {
        EXPECT_EQ(file.data.size(), 6000) << file.name.constData();
        put += file.name.startsWith("p") ? 1 : 0;
    }
    EXPECT_GE(put, 1);
    EXPECT_LT(put, 4);
}

// pece verify: a backup checked against what its record keeps, without a device.
TEST_F(Pece, VerifyNamesTheFilesThatChangedSinceTheBackup)
{
    ASSERT_TRUE(emu.start());
    ASSERT_EQ(pece({"put", pcFile("a.dat", "aaaa"), pcFile("b.dat", "bbbb")}).status, 0);
    const QString folder = pcFolder("set");
    ASSERT_EQ(pece({"backup", folder}).status, 0);
    const Outcome intact = pece({"verify", folder});
    EXPECT_EQ(intact.status, 0) << intact.err.toStdString();
    EXPECT_EQ(intact.out, QStringLiteral("%1: 2 個のファイルは保存したときのままです\n").arg(folder));

    writeBytes(folder + "/a.dat", "aaab");
    QFile::remove(folder + "/b.dat");
    const Outcome changed = pece({"verify", folder});
    EXPECT_EQ(changed.status, 1);
    EXPECT_EQ(changed.out, "changed\ta.dat\nmissing\tb.dat\n");
    EXPECT_TRUE(changed.err.contains(QStringLiteral("変わったファイル: a.dat"))) << changed.err.toStdString();
    // A restore makes the same check first.
    const Outcome restore = pece({"restore", folder, "--clear"});
    EXPECT_EQ(restore.status, 1);
    EXPECT_TRUE(restore.err.contains(QStringLiteral("なくなったファイル: b.dat"))) << restore.err.toStdString();
    EXPECT_EQ(emu.fileNames(), (QStringList{"a.dat", "b.dat"}));
}

// pece restore --dry-run: what the restore would do, and nothing done.
TEST_F(Pece, ARestoreDryRunSaysWhatWouldHappenAndChangesNothing)
{
    ASSERT_TRUE(emu.start());
    ASSERT_EQ(pece({"put", pcFile("old.dat", "o"), pcFile("keep.dat", "k")}).status, 0);
    const QString folder = pcFolder("set");
    writeBytes(folder + "/keep.dat", "k");
    writeBytes(folder + "/new.dat", "nn");
    const Outcome o = pece({"restore", folder, "--clear", "--dry-run"});
    EXPECT_EQ(o.status, 0) << o.err.toStdString();
    EXPECT_EQ(o.out, QStringLiteral("追加: 1 個（2 バイト） new.dat\n置き換え: 0 個（0 バイト）\n"
                                    "削除: 1 個（1 バイト） old.dat\n変わらない: 1 個（1 バイト） keep.dat\n"));
    EXPECT_EQ(emu.fileNames(), (QStringList{"old.dat", "keep.dat"}));
}

// pece backup --dated: a new set each run, printed; --keep=N prunes the older
// ones a backup made; pece backups lists them, newest first.
TEST_F(Pece, DatedBackupsMakeSetsThatAreListedAndPruned)
{
    ASSERT_TRUE(emu.start());
    ASSERT_EQ(pece({"put", pcFile("a.dat", "aaaa")}).status, 0);
    const QString folder = pcFolder("sets");
    QStringList made;
    for (int i = 0; i < 3; ++i) {
        const Outcome o = pece({"backup", "--dated", folder, "--keep=2"});
        ASSERT_EQ(o.status, 0) << o.err.toStdString();
        made << o.out.trimmed();
    }
    EXPECT_TRUE(made[0].startsWith(folder + "/20")) << made[0].toStdString();
    const Outcome listed = pece({"backups", folder});
    EXPECT_EQ(listed.status, 0);
    const QStringList lines = listed.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);  // the oldest went
    EXPECT_TRUE(made[2].endsWith(lines[0].section('\t', 0, 0) + "/")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith("\t1\t4"));
    EXPECT_FALSE(QFileInfo::exists(made[0]));
    EXPECT_EQ(pece({"backup", "--dated", "--clear", folder}).status, 2);
    EXPECT_EQ(pece({"backup", folder, "--keep=2"}).status, 2);
    EXPECT_EQ(pece({"backup", "--dated", folder, "--keep=x"}).status, 2);
}

// The sets are ordered by the time each was made, kept in its record: a set
// made under another time zone carries a later-looking name, and the set a
// run just made is never the one its --keep removes.
TEST_F(Pece, KeepNeverRemovesTheSetItMadeWhateverTheZone)
{
    ASSERT_TRUE(emu.start());
    ASSERT_EQ(pece({"put", pcFile("a.dat", "aaaa")}).status, 0);
    const QString program = QFileInfo(QStringLiteral(PECE_EMU_PATH)).absolutePath() + "/pece";
    const QString folder = pcFolder("sets");
    const auto dated = [&](const char* zone, const QStringList& more) {
        QProcessEnvironment env;
        env.insert("TZ", zone);
        return runWithoutDisplay(program, QStringList{"backup", "--dated", folder} + more, env);
    };
    const ProcessOutcome tokyo = dated("Asia/Tokyo", {});
    ASSERT_EQ(tokyo.exitCode, 0) << tokyo.err.toStdString();
    const ProcessOutcome utc = dated("UTC", {"--keep=1"});
    ASSERT_EQ(utc.exitCode, 0) << utc.err.toStdString();
    const QString made = utc.out.trimmed();
    EXPECT_TRUE(QFileInfo(made).isDir()) << made.toStdString();
    EXPECT_FALSE(QFileInfo::exists(tokyo.out.trimmed())) << tokyo.out.toStdString();  // the older one went
    EXPECT_EQ(pece({"verify", made}).status, 0);
    const QStringList listed = pece({"backups", folder}).out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(listed.size(), 1);
    EXPECT_TRUE(made.endsWith(listed[0].section('\t', 0, 0) + "/")) << listed[0].toStdString();

    // A set whose file the user changed is theirs now: it stays, and that is said.
    writeBytes(made + "a.dat", "mine");
    const ProcessOutcome again = dated("UTC", {"--keep=1"});
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(made + "a.dat"));
    EXPECT_TRUE(again.err.contains(QStringLiteral("保存したときと中身が違うため、消しませんでした"))) << again.err.toStdString();

    // Keeping none would remove the set just made: refused before anything is done.
    const Outcome none = pece({"backup", "--dated", folder, "--keep=0"});
    EXPECT_EQ(none.status, 2);
    EXPECT_TRUE(none.err.contains(QStringLiteral("1 以上"))) << none.err.toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);
}

// A folder named like a set but not a real date and time is no set: never
// listed, never pruned.
TEST_F(Pece, ANameThatIsNoRealTimeIsNoSet)
{
    ASSERT_TRUE(emu.start());
    ASSERT_EQ(pece({"put", pcFile("a.dat", "aaaa")}).status, 0);
    const QString folder = pcFolder("sets");
    for (const char* name : {"2026-13-45_256199", "2026-02-30_120000", "2026-12-01_120000_0"}) {
        ASSERT_EQ(pece({"backup", folder + "/" + name}).status, 0) << name;
    }
    EXPECT_EQ(pece({"backups", folder}).out, "");
    ASSERT_EQ(pece({"backup", "--dated", folder, "--keep=1"}).status, 0);
    EXPECT_EQ(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 4);
}

// A record that is there is read whole or refused: verify fails and says why,
// a restore refuses before it changes anything, a backup into the folder
// leaves it as it was. Damage that once read as a shorter record, or none.
TEST_F(Pece, ADamagedRecordIsRefusedByVerifyRestoreAndBackup)
{
    ASSERT_TRUE(emu.start());
    ASSERT_EQ(pece({"put", pcFile("a.dat", "aaaa"), pcFile("b.dat", "bbbb")}).status, 0);
    const QString folder = pcFolder("set") + "/";
    ASSERT_EQ(pece({"backup", folder}).status, 0);
    const QByteArray record = readBytes(folder + ".mokuren-backup");
    ASSERT_TRUE(record.endsWith("end\t2\n")) << record.constData();
    const qsizetype bLine = record.indexOf("b.dat");
    const struct {
        const char* what;
        std::function<void()> damage;
        const char* said;
    } cases[] = {
        {"cut mid-line", [&] { writeBytes(folder + ".mokuren-backup", record.first(bLine + 10)); }, "途中で切れています"},
        {"cut at a line", [&] { writeBytes(folder + ".mokuren-backup", record.first(record.indexOf("end\t"))); },
         "記録の終わりがありません"},
        {"a line outside",
         [&] {
             writeBytes(folder + ".mokuren-backup",
                        QByteArray(record).insert(bLine, "../../x.dat\t1\t" + QByteArray(64, '0') + "\n"));
         },
         "このフォルダのファイル名ではありません"},
        {"a line twice",
         [&] { writeBytes(folder + ".mokuren-backup", QByteArray(record).insert(bLine, record.mid(bLine, record.indexOf('\n', bLine) + 1 - bLine))); },
         "同じファイルが二度あります"},
        {"cut to nothing", [&] { writeBytes(folder + ".mokuren-backup", ""); }, "空です"},
        {"a pipe",
         [&] {
             QFile::remove(folder + ".mokuren-backup");
             ASSERT_EQ(::mkfifo(QFile::encodeName(folder + ".mokuren-backup").constData(), 0600), 0);
         },
         "通常のファイルではありません"},
    };
    for (const auto& c : cases) {
        c.damage();
        writeBytes(folder + "a.dat", "AAAA");  // changed since the backup: only the record can tell
        const Outcome verify = pece({"verify", folder});
        EXPECT_EQ(verify.status, 1) << c.what;
        EXPECT_TRUE(verify.err.contains(QString::fromUtf8(c.said))) << c.what << ": " << verify.err.toStdString();
        EXPECT_TRUE(verify.err.contains(".mokuren-backup")) << c.what;
        for (const bool clear : {false, true}) {
            QStringList args{"restore", folder};
            if (clear)
                args << "--clear";
            const Outcome restore = pece(args);
            EXPECT_EQ(restore.status, 1) << c.what;
            EXPECT_TRUE(restore.err.contains(QString::fromUtf8(c.said))) << c.what << ": " << restore.err.toStdString();
            EXPECT_EQ(onDevice("a.dat"), "aaaa") << c.what;
        }
        for (const bool clear : {false, true}) {
            const Outcome backup = pece(clear ? QStringList{"backup", folder, "--clear"} : QStringList{"backup", folder});
            EXPECT_EQ(backup.status, 1) << c.what;
            EXPECT_TRUE(backup.err.contains(QString::fromUtf8(c.said))) << c.what << ": " << backup.err.toStdString();
        }
        EXPECT_EQ(readBytes(folder + "a.dat"), "AAAA") << c.what;  // the folder as it was
        QFile::remove(folder + ".mokuren-backup");
        writeBytes(folder + ".mokuren-backup", record);
        writeBytes(folder + "a.dat", "aaaa");
    }
    // A copy through Windows is read as what it is: the change shows.
    writeBytes(folder + ".mokuren-backup", QByteArray(record).replace("\n", "\r\n"));
    EXPECT_EQ(pece({"verify", folder}).status, 0);
    writeBytes(folder + "a.dat", "AAAA");
    const Outcome changed = pece({"verify", folder});
    EXPECT_EQ(changed.status, 1);
    EXPECT_EQ(changed.out, "changed\ta.dat\n");
}

// Nothing vouched for is not "verified": a folder without a record, or one
// whose record keeps no sums, exits 1 so that a script cannot read it as checked.
TEST_F(Pece, NothingToVerifyIsNotVerified)
{
    const QString folder = pcFolder("plain") + "/";
    writeBytes(folder + "a.dat", "a");
    const Outcome none = pece({"verify", folder});
    EXPECT_EQ(none.status, 1);
    EXPECT_TRUE(none.err.contains(QStringLiteral("照合するものがありません"))) << none.err.toStdString();
    writeBytes(folder + ".mokuren-backup", "a.dat\n");
    const Outcome names = pece({"verify", folder});
    EXPECT_EQ(names.status, 1);
    EXPECT_TRUE(names.err.contains(QStringLiteral("照合できません"))) << names.err.toStdString();
    // What a names-only record can vouch for, it does: a file it names is there.
    ASSERT_TRUE(emu.start());
    writeBytes(folder + ".mokuren-backup", "a.dat\nzz.dat\n");
    const Outcome gone = pece({"verify", folder});
    EXPECT_EQ(gone.status, 1);
    EXPECT_EQ(gone.out, "missing\tzz.dat\n");
    const Outcome restore = pece({"restore", folder});
    EXPECT_EQ(restore.status, 1);
    EXPECT_TRUE(restore.err.contains(QStringLiteral("なくなったファイル: zz.dat"))) << restore.err.toStdString();
    EXPECT_TRUE(emu.fileNames().isEmpty());
}

// A file added to a set is not part of it: verify names it, a restore leaves
// it out and says so.
TEST_F(Pece, FilesTheRecordDoesNotNameAreNamedAndNotRestored)
{
    ASSERT_TRUE(emu.start());
    ASSERT_EQ(pece({"put", pcFile("a.dat", "aaaa")}).status, 0);
    const QString folder = pcFolder("set") + "/";
    ASSERT_EQ(pece({"backup", folder}).status, 0);
    writeBytes(folder + "added.pex", "not from the device");
    const Outcome verify = pece({"verify", folder});
    EXPECT_EQ(verify.status, 0) << verify.err.toStdString();
    EXPECT_TRUE(verify.out.startsWith("extra\tadded.pex\n")) << verify.out.toStdString();
    EXPECT_TRUE(verify.err.contains("added.pex")) << verify.err.toStdString();
    writeBytes(folder + ".hidden", "h");
    // The dry run names what the restore leaves out, and exits as the restore does.
    const Outcome dry = pece({"restore", folder, "--clear", "--dry-run"});
    EXPECT_EQ(dry.status, 1);
    EXPECT_FALSE(dry.out.contains("added.pex")) << dry.out.toStdString();
    EXPECT_TRUE(dry.err.contains(QStringLiteral("（隠しファイル）: .hidden"))) << dry.err.toStdString();
    EXPECT_TRUE(dry.err.contains(QStringLiteral("バックアップの記録にないファイル（リストアでは送りません）: added.pex")))
        << dry.err.toStdString();
    const Outcome restore = pece({"restore", folder, "--clear"});
    EXPECT_EQ(restore.status, 1);
    EXPECT_TRUE(restore.err.contains(QStringLiteral("バックアップの記録にないもの）: added.pex"))) << restore.err.toStdString();
    EXPECT_EQ(emu.fileNames(), QStringList{"a.dat"});
}

// --dry-run gives the real run's verdict: the same checks of entries and room,
// with and without clearing, and the same exit. Clearing refuses before it
// deletes anything; without it the files go one by one and the run fails part-way.
TEST_F(Pece, ADryRunGivesTheRealRunsVerdict)
{
    const struct {
        const char* what;
        QStringList device;  // pece-emu's options
        int files;
        int bytes;
    } cases[] = {
        {"eleven files for ten entries", {"--max-files", "10"}, 11, 10},
        {"600 KB for 512 KB", {"--sectors", "128"}, 1, 600 * 1024},
    };
    for (const auto& c : cases) {
        emu.kill();
        QFile::remove(emu.imagePath());
        ASSERT_TRUE(emu.start(c.device)) << c.what;
        ASSERT_EQ(pece({"put", pcFile("old.dat", "o")}).status, 0);
        const QString folder = pcFolder(QString::fromUtf8(c.what)) + "/";
        for (int i = 0; i < c.files; ++i)
            writeBytes(folder + QStringLiteral("f%1.dat").arg(i), QByteArray(c.bytes, 'f'));
        for (const bool clear : {false, true}) {
            QStringList args{"restore", folder};
            if (clear)
                args << "--clear";
            const Outcome dry = pece(args + QStringList{"--dry-run"});
            const Outcome real = pece(args);
            EXPECT_EQ(dry.status, 1) << c.what << clear;
            EXPECT_EQ(real.status, dry.status) << c.what << clear << real.err.toStdString();
            EXPECT_TRUE(dry.err.contains(QStringLiteral("入りきりません"))) << c.what << dry.err.toStdString();
            if (clear) {
                EXPECT_EQ(emu.fileNames(), QStringList{"old.dat"}) << c.what;
            }
            for (const QString& name : emu.fileNames()) {
                if (name != "old.dat") {
                    ASSERT_EQ(pece({"rm", name}).status, 0);
                }
            }
        }
    }
}

// A file pece writes replaces the name in the folder: a link there becomes
// the file, and what it pointed to, even a read-only file, stays as it was.
TEST_F(Pece, GetReplacesALinkNotWhatItPointsTo)
{
    ASSERT_TRUE(emu.start());
    ASSERT_EQ(pece({"put", pcFile("f2.pex", "from the device")}).status, 0);
    const QString out = pcFolder("out") + "/";
    const QString target = pcFolder("elsewhere") + "/precious.txt";
    writeBytes(target, "precious");
    ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    ASSERT_TRUE(QFile::link(target, out + "f2.pex"));
    const Outcome get = pece({"get", "f2.pex", "-o", out});
    EXPECT_EQ(get.status, 0) << get.err.toStdString();
    EXPECT_FALSE(QFileInfo(out + "f2.pex").isSymLink());
    EXPECT_EQ(readBytes(out + "f2.pex"), "from the device");
    EXPECT_EQ(readBytes(target), "precious");
    EXPECT_FALSE(QFileInfo(target).permissions() & QFile::WriteOwner);
}

// Dated backups started together into one folder: each claims a set of its
// own; with --keep none removes a set made after its own, and a set stays.
TEST_F(Pece, DatedBackupsStartedTogetherEachKeepTheirSet)
{
    ASSERT_TRUE(emu.start());
    ASSERT_EQ(pece({"put", pcFile("a.dat", QByteArray(3000, 'a')), pcFile("b.dat", "b")}).status, 0);
    const QString program = QFileInfo(QStringLiteral(PECE_EMU_PATH)).absolutePath() + "/pece";
    const QString folder = pcFolder("sets");
    for (const bool keep : {false, true, true, true}) {
        std::vector<std::unique_ptr<QProcess>> runs;
        for (int i = 0; i < 4; ++i) {
            runs.push_back(std::make_unique<QProcess>());
            runs.back()->start(program, QStringList{"backup", "--dated", folder} + (keep ? QStringList{"--keep=1"} : QStringList()));
        }
        QStringList made;
        for (const auto& run : runs) {
            ASSERT_TRUE(run->waitForFinished(30000));
            EXPECT_EQ(run->exitCode(), 0) << run->readAllStandardError().toStdString();
            made << QString::fromUtf8(run->readAllStandardOutput()).trimmed();
        }
        const QList<BackupSet> sets = listBackupSets(folder);
        ASSERT_GE(sets.size(), 1) << keep;
        EXPECT_TRUE(made.contains(sets.front().path)) << sets.front().path.toStdString();
        if (!keep) {
            EXPECT_EQ(QSet<QString>(made.cbegin(), made.cend()).size(), 4) << made.join(' ').toStdString();
            EXPECT_EQ(sets.size(), 4);
        }
        for (const BackupSet& set : sets)
            EXPECT_EQ(pece({"verify", set.path}).status, 0) << set.name.toStdString();
        for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            EXPECT_FALSE(name.startsWith(".mokuren-")) << name.toStdString();  // nothing half-removed or staged left
    }
}

namespace {

// Every entry below a folder, hidden ones too, with the bytes of each file.
std::map<QString, QByteArray> contentsOf(const QString& folder)
{
    std::map<QString, QByteArray> found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        found[QDir(folder).relativeFilePath(entry.filePath())] = entry.isDir() ? QByteArray("<folder>") : readBytes(entry.filePath());
    }
    return found;
}

}  // namespace

// A device whose reply to a Read promises 50 MiB and then trickles a byte a
// second: Ctrl+C in the middle of the reply stops pece at once with its
// stopped status, and nothing is written (a backup folder stays byte for byte
// as it was). Without Ctrl+C the reply ends as no answer: a failure, no hang.
TEST_F(Pece, ATricklingReplyEndsAndCtrlCStopsItAtOnce)
{
    std::atomic<bool> trickle{false};
    scripted::Files files;
    files.files = {{"a.dat", "aaa"}, {"b.dat", "bbb"}};
    ScriptedDevice device([&](const ScriptedRequest& request) {
        if (!trickle || request.op != devlink::Op::Read)
            return files.answer(request);
        constexpr qint32 kPromised = 50 * 1024 * 1024;
        return ScriptedAnswer{devlink::Writer().i32(kPromised).i32(0).i32(kPromised - 8).body() + QByteArray(600, 't'), 1,
                              1000};
    });
    ASSERT_TRUE(device.listening());
    // An earlier good backup in the folder the backups go to.
    const QString backups = pcFolder("backups");
    ASSERT_EQ(pece({"backup", backups}).status, kPeceOk);
    const std::map<QString, QByteArray> before = contentsOf(backups);
    ASSERT_EQ(before.size(), 3u);  // a.dat, b.dat and the record
    trickle = true;

    const QString program = QFileInfo(QStringLiteral(PECE_EMU_PATH)).absolutePath() + "/pece";
    const QString into = pcFolder("into");
    const struct {
        const char* what;
        QStringList arguments;
        bool ctrlC;
        int status;
        QString said;
    } cases[] = {
        {"get stopped", {"get", "a.dat", "-o", into}, true, kPeceStopped, QStringLiteral("pece: 中止しました")},
        {"backup stopped", {"backup", backups}, true, kPeceStopped,
         QStringLiteral("pece: バックアップを中止しました。保存先は前のままです")},
        {"get left to end", {"get", "a.dat", "-o", into}, false, kPeceFailed, QStringLiteral("a.dat: ")},
        {"backup left to end", {"backup", backups}, false, kPeceFailed,
         QStringLiteral("pece: バックアップは完了しませんでした。保存先は前のままです")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const qsizetype readsBefore = device.requests().count(devlink::Op::Read);
        QProcess pece;
        pece.start(program, c.arguments);
        ASSERT_TRUE(pece.waitForStarted());
        QElapsedTimer since;
        since.start();
        if (c.ctrlC) {
            // In the middle of the reply: the Read asked for and its first bytes on their way.
            while (since.elapsed() < 10000 && device.requests().count(devlink::Op::Read) == readsBefore)
                QThread::msleep(20);
            ASSERT_GT(device.requests().count(devlink::Op::Read), readsBefore);
            QThread::msleep(1300);
            ::kill(static_cast<pid_t>(pece.processId()), SIGINT);
            since.start();
        }
        const bool ended = pece.waitForFinished(30000);
        if (!ended) {
            pece.kill();
            pece.waitForFinished();
        }
        ASSERT_TRUE(ended);
        if (c.ctrlC) {
            EXPECT_LT(since.elapsed(), 3000);
        }
        EXPECT_EQ(pece.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(pece.exitCode(), c.status);
        const QString err = QString::fromUtf8(pece.readAllStandardError());
        EXPECT_TRUE(err.contains(c.said)) << err.toStdString();
        EXPECT_TRUE(QDir(into).isEmpty());
        EXPECT_EQ(contentsOf(backups), before);
    }
}

namespace {

// pece with a real device's library: it starts pece-bridge for one command
// and ends it before it returns.
class PeceLibrary : public Pece {
protected:
    void SetUp() override
    {
        Pece::SetUp();
        ASSERT_TRUE(LibraryDevice::placeBridge());
    }
    // pece --library LIB ..., and no bridge of its left afterwards.
    Outcome withLibrary(const QStringList& arguments)
    {
        Outcome o = pece(QStringList{"--library", LibraryDevice::library()} + arguments);
        EXPECT_EQ(bridgeChildren(), 0) << arguments.join(' ').toStdString();
        return o;
    }
    LibraryDevice device;
};

// A clock at the start of a minute: the clock is set at once.
class AtMinuteStart : public ClockSource {
public:
    QDateTime now() const override { return QDateTime(QDate(2026, 12, 13), QTime(8, 0, 0, 50)); }
};

}  // namespace

TEST_F(PeceLibrary, EveryCommandWorksThroughTheLibrary)
{
    const Outcome put = withLibrary({"put", pcFile("Game.PEX", "game"), pcFile("b.dat", QByteArray(5000, 'b'))});
    EXPECT_EQ(put.status, 0) << put.err.toStdString();
    EXPECT_EQ(device.fileNames(), (QStringList{"game.pex", "b.dat"}));

    const Outcome ls = withLibrary({"ls", "-l"});
    EXPECT_EQ(ls.status, 0) << ls.err.toStdString();
    EXPECT_TRUE(ls.out.contains(QRegularExpression("game.pex\\s+4\\b|\\b4\\s+game.pex"))) << ls.out.toStdString();
    EXPECT_TRUE(ls.out.contains("b.dat")) << ls.out.toStdString();

    const QString into = pcFolder("got");
    const Outcome get = withLibrary({"get", "b.dat", "-o", into});
    EXPECT_EQ(get.status, 0) << get.err.toStdString();
    EXPECT_EQ(readBytes(into + "/b.dat"), QByteArray(5000, 'b'));

    writeBytes(withTrailingSeparator(executableDir()) + "exec.srf", "MOKUREN EXEC.SRF\nlauncher");
    const Outcome run = withLibrary({"run", "game.pex"});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(device.started(), "MOKUREN EXEC.SRF\nlauncher");
    EXPECT_EQ(device.content("exec.dat"), "0,game.pex\r\n\r\n");

    AtMinuteStart clock;
    const Outcome time = [&] {
        const InstalledClock installed(&clock);
        return withLibrary({"time"});
    }();
    EXPECT_EQ(time.status, 0) << time.err.toStdString();
    EXPECT_EQ(device.clock(), "2026-12-13 08:00:00");

    const QString saved = pcFolder("saved");
    const Outcome backup = withLibrary({"backup", saved});
    EXPECT_EQ(backup.status, 0) << backup.err.toStdString();
    EXPECT_EQ(readBytes(saved + "/game.pex"), "game");
    EXPECT_EQ(readBytes(saved + "/exec.dat"), "0,game.pex\r\n\r\n");

    const Outcome rm = withLibrary({"rm", "game.pex", "b.dat", "exec.dat"});
    EXPECT_EQ(rm.status, 0) << rm.err.toStdString();
    EXPECT_TRUE(device.fileNames().isEmpty());

    const Outcome restore = withLibrary({"restore", saved});
    EXPECT_EQ(restore.status, 0) << restore.err.toStdString();
    EXPECT_EQ(device.content("b.dat"), QByteArray(5000, 'b'));
    EXPECT_EQ(device.content("game.pex"), "game");

    EXPECT_TRUE(device.bracketProblem().isEmpty()) << device.bracketProblem().toStdString();
}

TEST_F(PeceLibrary, TheSettingsLibraryIsUsedWithoutTheOption)
{
    // The settings file beside the program, as 環境設定 writes it.
    writeBytes(withTrailingSeparator(executableDir()) + "MOKUREN.INI",
               "[DEVICE]\r\nLIBRARY=" + LibraryDevice::library().toUtf8() + "\r\n");
    clearIniCache();
    const Outcome put = pece({"put", pcFile("a.pex", "a")});
    EXPECT_EQ(put.status, 0) << put.err.toStdString();
    EXPECT_EQ(device.fileNames(), QStringList{"a.pex"});
    EXPECT_EQ(bridgeChildren(), 0);
    // The option wins over the setting.
    const Outcome other = pece({"--library", LibraryDevice::partialLibrary(), "ls"});
    EXPECT_EQ(other.status, 1);
    EXPECT_EQ(bridgeChildren(), 0);
}

TEST_F(PeceLibrary, ALibraryItCannotUseIsNamedWithTheReason)
{
    const Outcome o = pece({"--library", LibraryDevice::partialLibrary(), "ls"});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.err.startsWith(QStringLiteral("pece: P/ECEが接続されていません\n"))) << o.err.toStdString();
    EXPECT_TRUE(o.err.contains(QStringLiteral("P/ECEのライブラリ ") + LibraryDevice::partialLibrary() + QStringLiteral(" を使えません")))
        << o.err.toStdString();
    EXPECT_TRUE(o.err.contains("ismPFFSDelete")) << o.err.toStdString();
    EXPECT_EQ(bridgeChildren(), 0);

    const Outcome bare = pece({"--library"});
    EXPECT_EQ(bare.status, 2);
    EXPECT_TRUE(bare.err.contains(QStringLiteral("--library にはP/ECEのライブラリのファイルを指定して下さい"))) << bare.err.toStdString();
}

TEST_F(PeceLibrary, CtrlCWhileTheBridgeWorksStopsAndLeavesNoBridge)
{
    ASSERT_TRUE(withLibrary({"put", pcFile("a.dat", "a")}).status == 0);
    device.setSwitches({"slow ismPFFSRead 3000"});
    Progress run;
    std::thread stopper([&run] {
        QThread::msleep(700);
        run.requestStop();
    });
    Outcome o;
    QTextStream out(&o.out), err(&o.err);
    o.status = runPece({"--library", LibraryDevice::library(), "get", "a.dat", "-o", pcFolder("got")}, out, err, false, run);
    stopper.join();
    EXPECT_EQ(o.status, kPeceStopped);
    EXPECT_EQ(bridgeChildren(), 0);
}
