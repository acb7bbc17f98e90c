#include "ui/app/instance.h"
#include "ui/app/mainwindow.h"
#include "ui/app/startup.h"
#include "ui/favorites/favouritechooser.h"
#include "favorites/favouritesstore.h"
#include "appfixture.h"
#include "pexwriter.h"
#include "support/archivetools.h"
#include "support/processrun.h"
#include "support/programstate.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QListWidget>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

QByteArray pexOf(const QString& title)
{
    return makePex(title, makeIconBlock([](int x, int) { return x % 4; }));
}

// "mokuren ARGS" started as the desktop starts it, in the session.
void startProgram(QProcess& process, const QProcessEnvironment& session, const QStringList& arguments)
{
    QProcessEnvironment all = QProcessEnvironment::systemEnvironment();
    all.insert(session);
    process.setProcessEnvironment(all);
    process.start(MOKUREN_PATH, arguments);
}

// What another program sends down the window's socket, and the answer it gets.
QByteArray sendRaw(const QByteArray& payload)
{
    QLocalSocket socket;
    socket.connectToServer(instanceSocketPath());
    if (!socket.waitForConnected(5000))
        return "no connection";
    socket.write(payload);
    socket.waitForBytesWritten(5000);
    QByteArray answer = socket.readAll();
    while (!answer.contains('\n') && socket.waitForReadyRead(5000))
        answer += socket.readAll();
    return answer;
}

// A window as start-up makes it, listening for the files of later starts, in
// a session (runtime folder) of the test's own.
class HandOff : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_TRUE(base.isValid() && piece.isValid() && home.isValid());
        settings = librarySettings(resetProgramState(programDir), base, piece);
        ASSERT_TRUE(FavouritesStore(settings.iniPath).setNames({"Games"}));
        window = std::make_unique<MainWindow>(settings);
        window->populate();
        window->show();
        ASSERT_EQ(server.claim(), InstanceServer::Claim::Taken);
        ASSERT_TRUE(server.listen());
        connectHandOffs(server, *window);
    }
    void TearDown() override { window.reset(); }

    QString pcFile(const QString& name)
    {
        const QString path = home.path() + "/" + name;
        writeBytes(path, pexOf(name));
        return path;
    }
    QStringList filed() const { return FavouritesStore(settings.iniPath).installFiles("Games"); }
    // The connections the window has open to other starts.
    qsizetype openConnections() const { return server.findChildren<QLocalSocket*>().size(); }

    QTemporaryDir base;
    QTemporaryDir piece;
    QTemporaryDir home;
    QProcessEnvironment session = offscreenSession(home.path(), home.path() + "/config");
    EnvironmentValue runtime{"XDG_RUNTIME_DIR", session.value("XDG_RUNTIME_DIR").toLocal8Bit()};
    Settings settings;
    std::unique_ptr<MainWindow> window;
    InstanceServer server;
};

}  // namespace

// The favourite chooser is answered only after the start that handed the file
// has ended and its connection is gone, as a user takes a while: the window
// takes the file and lives on.
TEST_F(HandOff, AQuestionAnsweredAfterTheSenderHungUpTakesTheFile)
{
    const QString pex = pcFile("alpha.pex");
    QProcess sender;
    bool asked = false;
    // What the window frees while the question is open is soon used again.
    // Filled here with bytes no pointer has, so that any use of the gone
    // connection after the answer crashes every time, not now and then.
    std::vector<std::unique_ptr<char[]>> reused;
    ui.dialogs.push_back([&](QDialog& dialog) {
        asked = true;
        EXPECT_TRUE(QTest::qWaitFor([&] { return sender.state() == QProcess::NotRunning; }, 20000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return openConnections() == 0; }, 5000));
        for (std::size_t size = 16; size <= 1100; size += 8)
            for (int i = 0; i < 32; ++i) {
                reused.push_back(std::make_unique<char[]>(size));
                std::memset(reused.back().get(), 0xA5, size);
            }
        auto& chooser = static_cast<FavouriteChooser&>(dialog);
        chooser.favouriteList()->setCurrentItem(chooser.favouriteList()->findItems("Games", Qt::MatchExactly).value(0));
        chooser.okButton()->click();
        return dialog.result();
    });
    startProgram(sender, session, {pex});
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked; }, 20000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !filed().isEmpty(); }, 5000));
    EXPECT_EQ(filed(), QStringList{pex});
    EXPECT_EQ(sender.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sender.exitCode(), 0) << sender.readAllStandardError().toStdString();
    QTest::qWait(200);  // whatever the connection's end left queued runs
    EXPECT_TRUE(ui.shown.empty()) << ui.shownTexts().join('|').toStdString();
}

// Bytes that are no list of paths are refused: the sender hears so, and the
// window says it in one short box, after the question it has open, however
// many such came; nothing is taken and nothing of the bytes is shown.
TEST_F(HandOff, APayloadOfNoiseIsRefusedWithOneShortBox)
{
    QDialog question(window.get());
    question.setModal(true);
    question.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == &question; }, 2000));

    QByteArray noise(5000, Qt::Uninitialized);
    QRandomGenerator random(11);
    for (char& b : noise)
        b = static_cast<char>(random.bounded(256));
    const QByteArray payloads[] = {noise, "/tmp/a.lzh\n" + QByteArray(3000, '\0') + "\n\n", "a.lzh\n\n"};
    std::vector<QByteArray> answers;
    std::atomic<bool> sent = false;
    std::thread other([&] {
        for (const QByteArray& payload : payloads)
            answers.push_back(sendRaw(payload));
        sent = true;
    });
    const bool allSent = QTest::qWaitFor([&] { return sent.load(); }, 20000);
    other.join();
    ASSERT_TRUE(allSent);
    for (const QByteArray& answer : answers)
        EXPECT_EQ(answer, "refused\n");

    QTest::qWait(400);
    EXPECT_TRUE(ui.shown.empty());  // not into the open question
    question.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ui.shown.empty(); }, 3000));
    QTest::qWait(700);
    ASSERT_EQ(ui.shown.size(), 1u) << ui.shownTexts().join('|').toStdString();
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("他のプログラムから渡されたファイル名を読み取れなかったため、何も追加しませんでした"));
    EXPECT_TRUE(ui.shown[0].detail.isEmpty());
    EXPECT_EQ(ui.shown[0].icon, MsgIcon::Exclamation);
    EXPECT_TRUE(ui.dialogTitles.empty());  // no file was asked about
    EXPECT_TRUE(filed().isEmpty());
}

// "mokuren" alone while a window runs opens a window of its own, as a second
// window always could: it hands nothing to the one that runs.
TEST_F(HandOff, AStartWithoutFilesOpensAWindowOfItsOwn)
{
    window->showMinimized();
    ASSERT_TRUE(window->isMinimized());
    QProcess plain;
    startProgram(plain, session, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return plain.state() == QProcess::NotRunning; }, 20000));
    // Its own start-up: this session has no settings, so it asked for them (on
    // a platform without a screen, said on stderr) instead of handing over.
    EXPECT_TRUE(plain.readAllStandardError().contains("環境設定"));
    EXPECT_TRUE(window->isMinimized());
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_TRUE(ui.dialogTitles.empty());
}

namespace {

// Real starts of the program in a session of the test's own, with a settings
// file naming a base directory, and archives on the PC to open. On the
// offscreen platform nobody answers: the window writes its boxes to stderr
// and cancels its questions, so an archive is unpacked and left unfiled.
class Session : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        for (const QString& dir : {base, piece, config + "/mokuren", pc + "/src"})
            ASSERT_TRUE(QDir().mkpath(dir));
        writeBytes(config + "/mokuren/MOKUREN.INI", ("[MAIN]\r\nDIR=" + base + "/\r\n").toUtf8());
        writeBytes(config + "/PIECEKTZ.INI", ("[PIECE]\r\nDIR=" + piece + "/\r\n").toUtf8());
    }
    // A ZIP archive on the PC holding one app of this name.
    QString archive(const QString& name)
    {
        writeBytes(pc + "/src/" + name + ".pex", pexOf(name));
        EXPECT_TRUE(makeZip(pc + "/src", pc + "/" + name + ".zip", {name + ".pex"}));
        return pc + "/" + name + ".zip";
    }
    bool unpacked(const QString& name) const { return QFileInfo::exists(base + "/" + name + "/" + name + ".pex"); }
    qint64 lockHolder() const
    {
        qint64 pid = 0;
        QString host, application;
        return QLockFile(instanceLockPath()).getLockInfo(&pid, &host, &application) ? pid : 0;
    }

    QTemporaryDir home;
    const QString base = home.path() + "/apps";
    const QString piece = home.path() + "/piece";
    const QString config = home.path() + "/config";
    const QString pc = home.path() + "/pc";
    const QProcessEnvironment session = offscreenSession(home.path(), config);
    EnvironmentValue runtime{"XDG_RUNTIME_DIR", session.value("XDG_RUNTIME_DIR").toLocal8Bit()};
};

const QString kChooserAsks = QStringLiteral("どこのお気に入りに登録しますか？ needs an answer");

}  // namespace

// Two "mokuren FILE" started together with no window open: one becomes the
// window and takes both files; the other hands its file over and ends. A
// window that dies leaves its lock behind, and the next start is the window.
TEST_F(Session, TwoStartsAtOnceMakeOneWindowThatTakesBothFiles)
{
    const QString alpha = archive("alpha");
    const QString beta = archive("beta");
    QProcess first;
    QProcess second;
    startProgram(first, session, {alpha});
    startProgram(second, session, {beta});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return first.state() == QProcess::NotRunning || second.state() == QProcess::NotRunning; }, 20000));
    QProcess& handed = first.state() == QProcess::NotRunning ? first : second;
    QProcess& window = &handed == &first ? second : first;
    EXPECT_EQ(handed.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(handed.exitCode(), 0);
    EXPECT_TRUE(handed.readAllStandardError().isEmpty());

    // Both files reach the one window: each is unpacked and asked about there.
    QString said;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            said += QString::fromLocal8Bit(window.readAllStandardError());
            return unpacked("alpha") && unpacked("beta") && said.count(kChooserAsks) == 2;
        },
        20000))
        << said.toStdString();
    EXPECT_EQ(window.state(), QProcess::Running);
    EXPECT_EQ(lockHolder(), window.processId());

    // Killed, it leaves its lock file; the process named there is gone.
    window.kill();
    ASSERT_TRUE(window.waitForFinished(5000));
    ASSERT_TRUE(QFileInfo::exists(instanceLockPath()));
    const QString gamma = archive("gamma");
    QProcess next;
    startProgram(next, session, {gamma});
    EXPECT_TRUE(QTest::qWaitFor([&] { return unpacked("gamma"); }, 20000));
    EXPECT_EQ(next.state(), QProcess::Running);
    EXPECT_EQ(lockHolder(), next.processId());
    next.kill();
    next.waitForFinished(5000);
}

// A process that holds the lock but never listens is waited for a few seconds,
// not for ever: then the start opens a window of its own.
TEST_F(Session, AHolderThatNeverListensIsWaitedForAWhileOnly)
{
    InstanceServer holder;
    ASSERT_EQ(holder.claim(), InstanceServer::Claim::Taken);
    QElapsedTimer waited;
    waited.start();
    QProcess late;
    startProgram(late, session, {archive("alpha")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return unpacked("alpha"); }, 30000));
    EXPECT_GE(waited.elapsed(), 4000);
    EXPECT_EQ(late.state(), QProcess::Running);
    late.kill();
    late.waitForFinished(5000);
}

// Taking a picture neither waits on the window that runs nor hands it anything.
TEST_F(Session, APictureIsTakenWhileAWindowRuns)
{
    InstanceServer running;
    ASSERT_EQ(running.claim(), InstanceServer::Claim::Taken);
    ASSERT_TRUE(running.listen());
    bool handed = false;
    QObject::connect(&running, &InstanceServer::filesHanded, [&] { handed = true; });
    const QString shot = home.path() + "/shot.png";
    const ProcessOutcome run = runWithoutDisplay(MOKUREN_PATH, {"--screenshot", shot, archive("alpha")}, session, 30000);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(QFileInfo(shot).size() > 0);
    QTest::qWait(100);
    EXPECT_FALSE(handed);
    EXPECT_FALSE(unpacked("alpha"));
}
