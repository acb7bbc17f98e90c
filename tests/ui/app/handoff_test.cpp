#include "ui/app/instance.h"
#include "ui/app/mainwindow.h"
#include "ui/app/startup.h"
#include "ui/favorites/favouritechooser.h"
#include "favorites/favouritesstore.h"
#include "appfixture.h"
#include "pexwriter.h"
#include "support/processrun.h"
#include "support/programstate.h"

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QLocalSocket>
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
