#include "common/programversion.h"
#include "support/processrun.h"
#include "support/testfiles.h"
#include "support/testhooks.h"
#include "ui/app/commandline.h"
#include "ui/app/instance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>

TEST(CommandLine, WhatIsAnsweredOnTheTerminal)
{
    struct Case {
        QStringList arguments;
        TerminalAnswer answer;
        QString screenshot;
    };
    const Case cases[] = {
        {{"mokuren"}, TerminalAnswer::None, ""},
        {{"mokuren", "--help"}, TerminalAnswer::Help, ""},
        {{"mokuren", "-h"}, TerminalAnswer::Help, ""},
        {{"mokuren", "--version"}, TerminalAnswer::Version, ""},
        {{"mokuren", "-platform", "offscreen", "-v"}, TerminalAnswer::Version, ""},
        {{"mokuren", "--screenshot", "a.png"}, TerminalAnswer::None, "a.png"},
        {{"mokuren", "--screenshot"}, TerminalAnswer::UsageError, ""},
        {{"mokuren", "--screenshot", ""}, TerminalAnswer::UsageError, ""},
        {{"mokuren", "-platform", "offscreen"}, TerminalAnswer::None, ""},  // Qt's own
        {{"mokuren", "--platform", "offscreen", "-style=fusion", "-reverse"}, TerminalAnswer::None, ""},
        {{"mokuren", "-style", "fusion", "--screenshot", "b.png"}, TerminalAnswer::None, "b.png"},
        {{"mokuren", "--frobnicate"}, TerminalAnswer::UsageError, ""},
        {{"mokuren", "-x"}, TerminalAnswer::UsageError, ""},
        {{"mokuren", "-style"}, TerminalAnswer::UsageError, ""},
    };
    for (const Case& c : cases) {
        const CommandLine line = readCommandLine(c.arguments);
        EXPECT_EQ(line.answer, c.answer) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(line.screenshotFile, c.screenshot) << c.arguments.join(' ').toStdString();
    }
}

TEST(CommandLine, VersionIsTheProjectsVersion)
{
    EXPECT_EQ(versionNumberText(), QStringLiteral(MOKUREN_PROJECT_VERSION));
    EXPECT_EQ(captionText(false), QStringLiteral("MOKUREN Ver ") + QStringLiteral(MOKUREN_PROJECT_VERSION));
}

// Both programs answer on a terminal without any display, and exit.
TEST(CommandLine, BothProgramsAnswerHelpAndVersionWithoutADisplay)
{
    const QString version = QStringLiteral(MOKUREN_PROJECT_VERSION);
    struct Case {
        QString program;
        QStringList arguments;
        QStringList wanted;  // each in the output
    };
    const Case cases[] = {
        {MOKUREN_PATH, {"--version"}, {"mokuren " + version}},
        {MOKUREN_PATH, {"--help"}, {"Usage: mokuren", "--screenshot", "mokuren/MOKUREN.INI", "Program files:"}},
        {PECE_EMU_PATH, {"--version"}, {"pece-emu " + version}},
        {PECE_EMU_PATH,
         {"--help"},
         {"--image", "pece-emu/flash.img", "default 128", "default 96", "default 1.20", "1.5 means 1.50"}},
    };
    for (const Case& c : cases) {
        const ProcessOutcome run = runWithoutDisplay(c.program, c.arguments);
        const std::string what = (c.program + " " + c.arguments.join(' ')).toStdString();
        ASSERT_TRUE(run.finished) << what;
        EXPECT_EQ(run.exitCode, 0) << what << "\n" << run.err.toStdString();
        for (const QString& w : c.wanted)
            EXPECT_TRUE(run.out.contains(w)) << what << " lacks " << w.toStdString() << ":\n" << run.out.toStdString();
    }
}

// Other words are files, made whole from where the program was started.
TEST(CommandLine, FilesAreTakenWhole)
{
    const QString here = QDir::currentPath();
    struct Case {
        QStringList arguments;
        QStringList files;
    } cases[] = {
        {{"mokuren", "game.lzh", "/abs/b.zip"}, {here + "/game.lzh", "/abs/b.zip"}},
        {{"mokuren", "--", "-odd.pex", "--help"}, {here + "/-odd.pex", here + "/--help"}},
        {{"mokuren", "file:///tmp/a%20b.zip"}, {"/tmp/a b.zip"}},
        {{"mokuren", "-style", "fusion", "x/../c.pex"}, {here + "/c.pex"}},
    };
    for (const Case& c : cases) {
        const CommandLine line = readCommandLine(c.arguments);
        EXPECT_EQ(line.answer, TerminalAnswer::None) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(line.files, c.files) << c.arguments.join(' ').toStdString();
    }
}

// A second "mokuren FILE" hands its files to the window that runs and ends.
TEST(CommandLine, ASecondStartHandsItsFilesToTheRunningWindow)
{
    QTemporaryDir home;
    const QProcessEnvironment env = offscreenSession(home.path(), home.path() + "/config");
    EnvironmentValue runtime{"XDG_RUNTIME_DIR", env.value("XDG_RUNTIME_DIR").toLocal8Bit()};
    InstanceServer running;
    ASSERT_TRUE(running.listen());
    QStringList handed;
    QObject::connect(&running, &InstanceServer::filesHanded, [&](const QStringList& files) { handed = files; });
    // A second window in the same session does not take over.
    InstanceServer second;
    EXPECT_FALSE(second.listen());

    QProcess start;
    QProcessEnvironment all = QProcessEnvironment::systemEnvironment();
    all.insert(env);
    start.setProcessEnvironment(all);
    start.setWorkingDirectory(home.path());
    start.start(MOKUREN_PATH, {"game.lzh", home.path() + "/b.pex"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return start.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(start.exitCode(), 0) << start.readAllStandardError().toStdString();
    EXPECT_EQ(handed, (QStringList{home.path() + "/game.lzh", home.path() + "/b.pex"}));
    EXPECT_FALSE(QFile::exists(home.path() + "/config/mokuren/MOKUREN.INI"));  // it opened nothing of its own
}

// A socket left by a window that ended without closing it is taken over.
TEST(CommandLine, ASocketLeftBehindIsTakenOver)
{
    QTemporaryDir home;
    const QProcessEnvironment env = offscreenSession(home.path(), home.path() + "/config");
    EnvironmentValue runtime{"XDG_RUNTIME_DIR", env.value("XDG_RUNTIME_DIR").toLocal8Bit()};
    QDir().mkpath(QFileInfo(instanceSocketPath()).absolutePath());
    QFile::setPermissions(QFileInfo(instanceSocketPath()).absolutePath(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    writeBytes(instanceSocketPath(), "");  // nothing listens there
    EXPECT_EQ(handToRunningWindow({"/a.lzh"}, 500), HandOver::NoWindow);
    InstanceServer server;
    EXPECT_TRUE(server.listen());
    QStringList handed;
    QObject::connect(&server, &InstanceServer::filesHanded, [&](const QStringList& files) { handed = files; });
    bool taken = false;
    std::thread client(
        [&] { taken = handToRunningWindow({QStringLiteral("/ゲーム/a.lzh")}, 5000) == HandOver::Taken; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return !handed.isEmpty(); }, 5000));
    client.join();
    EXPECT_TRUE(taken);
    EXPECT_EQ(handed, QStringList{QStringLiteral("/ゲーム/a.lzh")});
}

TEST(CommandLine, ScreenshotWithoutAFileIsAUsageError)
{
    const ProcessOutcome run = runWithoutDisplay(MOKUREN_PATH, {"--screenshot"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("--screenshot needs a file name")) << run.err.toStdString();
}

TEST(CommandLine, UnknownOptionsAreRefusedAsPeceRefusesThem)
{
    const ProcessOutcome run = runWithoutDisplay(MOKUREN_PATH, {"--frobnicate"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "mokuren: unknown option --frobnicate (mokuren --help)\n");
    EXPECT_TRUE(run.out.isEmpty());
}

// Taking a picture nobody watches: what a box would say goes to stderr and the
// exit status is 1, instead of a box waiting for ever. A settings file cut
// short by a full disk stays whole.
TEST(CommandLine, ScreenshotNeverWaitsOnABox)
{
    QTemporaryDir home;
    const QString config = home.path() + "/config";
    const QString base = home.path() + "/apps/";
    const QString piece = home.path() + "/piece/";
    ASSERT_TRUE(QDir().mkpath(config + "/mokuren") && QDir().mkpath(base) && QDir().mkpath(piece));
    QByteArray settings = "[MAIN]\r\nDIR=" + base.toUtf8() + "\r\n[Favorite]\r\nN=1\r\n1=Games\r\n[Games]\r\nN=300\r\n";
    for (int i = 1; i <= 300; ++i)
        settings += QByteArray::number(i) + "=" + base.toUtf8() + "g" + QByteArray::number(i) + "/g.mki\r\n";
    const QString ini = config + "/mokuren/MOKUREN.INI";
    writeBytes(ini, settings);
    writeBytes(config + "/PIECEKTZ.INI", ("[PIECE]\r\nDIR=" + piece + "\r\n").toUtf8());
    const QProcessEnvironment env = offscreenSession(home.path(), config);
    ASSERT_TRUE(QFileInfo(env.value("XDG_RUNTIME_DIR")).isDir());
    const QString shot = home.path() + "/shot.png";
    const ProcessOutcome run = [&] {
        const FileSizeLimit fullDisk(2000);  // the program inherits it: its settings write fails
        return runWithoutDisplay(MOKUREN_PATH, {"--screenshot", shot}, env, 30000);
    }();
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(ini + QStringLiteral(" への書き込みに失敗しました"))) << run.err.toStdString();
    EXPECT_EQ(readBytes(ini), settings);

    // No settings at all: the settings dialog would wait; said instead.
    QFile::remove(ini);
    const ProcessOutcome first = runWithoutDisplay(MOKUREN_PATH, {"--screenshot", shot}, env, 30000);
    ASSERT_TRUE(first.finished);
    EXPECT_EQ(first.exitCode, 1);
    EXPECT_TRUE(first.err.contains(QStringLiteral("環境設定"))) << first.err.toStdString();
}

// Without a display the program says so and exits 1, instead of Qt's abort.
TEST(CommandLine, WithoutADisplayItSaysSo)
{
    const ProcessOutcome run = runWithoutDisplay(MOKUREN_PATH, {});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("mokuren: no display")) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("Reinstalling")) << run.err.toStdString();
}

// A settings file kept as a link into a dotfiles folder stays a link through a
// start and close: the file it points to gets the program's changes.
TEST(CommandLine, ASettingsFileKeptAsALinkStaysALink)
{
    QTemporaryDir home;
    const QString config = home.path() + "/config";
    const QString base = home.path() + "/apps/";
    const QString piece = home.path() + "/piece/";
    const QString dotfiles = home.path() + "/dotfiles/";
    ASSERT_TRUE(QDir().mkpath(config + "/mokuren") && QDir().mkpath(base) && QDir().mkpath(piece) &&
                QDir().mkpath(dotfiles));
    const QByteArray settings = "[MAIN]\r\nDIR=" + base.toUtf8() + "\r\n";
    writeBytes(dotfiles + "MOKUREN.INI", settings);
    const QString ini = config + "/mokuren/MOKUREN.INI";
    ASSERT_TRUE(QFile::link(dotfiles + "MOKUREN.INI", ini));
    writeBytes(config + "/PIECEKTZ.INI", ("[PIECE]\r\nDIR=" + piece + "\r\n").toUtf8());
    const ProcessOutcome run = runWithoutDisplay(MOKUREN_PATH, {"--screenshot", home.path() + "/shot.png"},
                                                 offscreenSession(home.path(), config), 30000);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(QFileInfo(ini).isSymLink());
    const QByteArray after = readBytes(dotfiles + "MOKUREN.INI");
    EXPECT_TRUE(after.startsWith(settings)) << after.constData();
    EXPECT_TRUE(after.contains("[WINDOW]")) << after.constData();  // the window's place, written through the link
}

// Only the lock's holder serves: a start that waited in vain on a window too
// busy to answer never replaces that window's socket.
TEST(CommandLine, OnlyTheLocksHolderListens)
{
    QTemporaryDir home;
    const QProcessEnvironment env = offscreenSession(home.path(), home.path() + "/config");
    EnvironmentValue runtime{"XDG_RUNTIME_DIR", env.value("XDG_RUNTIME_DIR").toLocal8Bit()};
    InstanceServer busy;
    ASSERT_EQ(busy.claim(), InstanceServer::Claim::Taken);  // holds the lock, answers nobody
    writeBytes(instanceSocketPath(), "");                     // its socket, as far as a start can tell
    InstanceServer late;
    EXPECT_FALSE(late.listen());
    EXPECT_TRUE(QFileInfo(instanceSocketPath()).isFile());  // left alone
}

// A pipe or a link to an endless device where the lock file belongs holds no
// start: it is put aside and the lock taken.
TEST(CommandLine, AnOddLockFileHoldsNoStart)
{
    QTemporaryDir home;
    const QProcessEnvironment env = offscreenSession(home.path(), home.path() + "/config");
    EnvironmentValue runtime{"XDG_RUNTIME_DIR", env.value("XDG_RUNTIME_DIR").toLocal8Bit()};
    for (const bool pipe : {true, false}) {
        QDir().mkpath(QFileInfo(instanceLockPath()).absolutePath());
        QFile::setPermissions(QFileInfo(instanceLockPath()).absolutePath(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::remove(instanceLockPath());
        if (pipe)
            ASSERT_EQ(::mkfifo(QFile::encodeName(instanceLockPath()).constData(), 0600), 0);
        else
            ASSERT_TRUE(QFile::link("/dev/zero", instanceLockPath()));
        InstanceServer server;
        EXPECT_EQ(server.claim(), InstanceServer::Claim::Taken) << pipe;
        EXPECT_TRUE(server.listen()) << pipe;
    }
}

// Connections that come in their hundreds and say nothing are not held: the
// window keeps its files open for its own work and a start still hands over.
TEST(CommandLine, AFloodOfIdleConnectionsLeavesTheWindowListening)
{
    QTemporaryDir home;
    const QProcessEnvironment env = offscreenSession(home.path(), home.path() + "/config");
    EnvironmentValue runtime{"XDG_RUNTIME_DIR", env.value("XDG_RUNTIME_DIR").toLocal8Bit()};
    InstanceServer server;
    ASSERT_TRUE(server.listen());
    QStringList handed;
    QObject::connect(&server, &InstanceServer::filesHanded, [&](const QStringList& files) { handed = files; });
    // Few files to spare, as a window has that runs out of them.
    // Each connection is tried until the window's queue takes it, so the
    // window is offered far more than it has files for. The flood starts
    // with files to spare; the window then has few, as one that runs out of them.
    QProcess flood;
    flood.start("python3", {"-c", "import socket,sys,time\n"
                                  "sys.stdin.readline()\n"
                                  "s=[]\n"
                                  "for i in range(400):\n"
                                  "  for t in range(200):\n"
                                  "    c=socket.socket(socket.AF_UNIX); c.setblocking(False)\n"
                                  "    try: c.connect(sys.argv[1]); s.append(c); break\n"
                                  "    except OSError: c.close(); time.sleep(0.002)\n"
                                  "  else: break\n"
                                  "print(len(s), flush=True); time.sleep(30)\n",
                            instanceSocketPath()});
    ASSERT_TRUE(flood.waitForStarted(5000));
    const int inUse = static_cast<int>(QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(inUse + 64);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    flood.write("go\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return flood.canReadLine() || flood.state() == QProcess::NotRunning; }, 30000));
    EXPECT_GE(flood.readLine().trimmed().toInt(), 100);
    QTest::qWait(300);  // what came is taken in
    bool taken = false;
    std::thread client([&] { taken = handToRunningWindow({QStringLiteral("/after/flood.lzh")}, 5000) == HandOver::Taken; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return !handed.isEmpty(); }, 8000));
    client.join();
    ::setrlimit(RLIMIT_NOFILE, &saved);
    flood.kill();
    flood.waitForFinished(5000);
    EXPECT_TRUE(taken);
    EXPECT_EQ(handed, QStringList{QStringLiteral("/after/flood.lzh")});
    EXPECT_TRUE(QFileInfo::exists(instanceSocketPath()));
}
