// Device work in the window: off the window's thread under a progress view
// that takes input at once, stopped with a real Esc or a click on キャンセル
// into the state the box then names.
#include "device/localsession.h"
#include "journeyfixture.h"
#include "ui/common/progressview.h"
#include "ui/device/devicepanel.h"
#include "ui/library/detailspanel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <atomic>
#include <functional>
#include <memory>

namespace {

class Work : public Journey {
protected:
    void showWindow()
    {
        openWindow();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // Watches the work from the window's thread: each time the view shows
    // something new, act may stop it.
    void watch(const std::function<void(ProgressView&)>& act)
    {
        auto* timer = new QTimer(window.get());
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, window.get(), [this, timer, act] {
            ++ticks;
            if (auto* view = qobject_cast<ProgressView*>(QApplication::activeModalWidget())) {
                view->refresh();
                act(*view);
            } else if (ticks > 1000) {
                timer->stop();
            }
        });
        timer->start();
    }
    int ticks = 0;
};

}  // namespace

TEST_F(Work, EscStopsASendOfAnAppAndTakesBackWhatItAdded)
{
    ASSERT_TRUE(emu.start({"--rate", "30000"}));
    QStringList set;
    for (int i = 0; i < 5; ++i) {
        text(QStringLiteral("g/g%1.dat").arg(i), QByteArray(6000, char('a' + i)));
        set << QStringLiteral("g%1.dat").arg(i);
    }
    pex("g/g.pex", "g");
    text("g/g.pfs", ("g.pex\r\n" + set.join("\r\n")).toLatin1());
    ASSERT_EQ(putRaw("keep.dat", "keep"), 0);
    showWindow();
    click(at("g/g"));
    bool seen = false;
    int ticksAtFirstSight = -1;
    watch([&](ProgressView& view) {
        if (ticksAtFirstSight < 0)
            ticksAtFirstSight = ticks;
        if (!seen && view.countLabel()->text() == "2 / 6") {
            seen = true;
            EXPECT_GT(view.bar()->value(), 0);
            EXPECT_FALSE(view.itemLabel()->text().isEmpty());
            QTest::keyClick(view.focusWidget() ? view.focusWidget() : &view, Qt::Key_Escape);
            EXPECT_FALSE(view.cancelButton()->isEnabled());
        }
    });
    QTest::mouseClick(window->detailsPanel()->sendButton(), Qt::LeftButton);
    EXPECT_TRUE(seen);
    EXPECT_GE(ticksAtFirstSight, 0);  // the window's thread ran while the work did
    EXPECT_EQ(deviceNames(), QStringList{"keep.dat"});
    EXPECT_EQ(ui.shownTexts(), QStringList{QStringLiteral(
                                   "転送を中止しました\r\nこの転送で加えたファイルは消して、P/ECEは転送の前のままです")});
    EXPECT_EQ(window->devicePanel()->deviceFileList()->topLevelItemCount(), 1);  // read again
}

// A file on a slow link moves the bar and tells the time left while it goes;
// キャンセル in the middle of it stops it there, and the app is not on the device.
TEST_F(Work, ABigFileMovesTheBarAndACancelStopsItMidway)
{
    ASSERT_TRUE(emu.start({"--rate", "20000"}));
    pex("big/big.pex", "big", 80000);  // 4 s across
    ASSERT_EQ(putRaw("keep.dat", "keep"), 0);
    showWindow();
    click(at("big/big"));
    int partWay = 0;
    bool timeTold = false;
    bool clicked = false;
    watch([&](ProgressView& view) {
        if (clicked || view.countLabel()->text() != "0 / 1")
            return;
        if (view.bar()->value() > 100 && view.bar()->value() < 900)
            ++partWay;
        timeTold = timeTold || view.timeLabel()->text().startsWith(QStringLiteral("あと "));
        if (view.bar()->value() >= 500) {
            clicked = true;
            QTest::mouseClick(view.cancelButton(), Qt::LeftButton);
        }
    });
    QElapsedTimer took;
    took.start();
    QTest::mouseClick(window->detailsPanel()->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(clicked);
    EXPECT_GE(partWay, 3);
    EXPECT_TRUE(timeTold);
    EXPECT_LT(took.elapsed(), 3800);  // stopped where it was, not at the file's end
    EXPECT_EQ(deviceNames(), QStringList{"keep.dat"});
    EXPECT_EQ(ui.shownTexts(), QStringList{QStringLiteral(
                                   "転送を中止しました\r\nこの転送で加えたファイルは消して、P/ECEは転送の前のままです")});
}

// キャンセル that comes once the last file went whole is too late to stop
// anything: the box says the transfer ended, and the app is on the device.
TEST_F(Work, ACancelAfterTheLastFileWentSaysTheTransferEnded)
{
    ASSERT_TRUE(emu.start());
    pex("late/late.pex", "late");
    // The link of this test: each Write, once done, waits for the click.
    std::atomic<bool> written{false};
    std::atomic<bool> cancelled{false};
    class LateSession final : public DeviceSession {
    public:
        LateSession(int timeoutMs, std::atomic<bool>& written, std::atomic<bool>& cancelled)
            : inner_(timeoutMs), written_(written), cancelled_(cancelled)
        {
        }
        int open() override { return inner_.open(); }
        void close() override { inner_.close(); }
        int version(VersionRecord& record) override { return inner_.version(record); }
        int listing(QByteArray& text, int length) override { return inner_.listing(text, length); }
        int read(const QByteArray& name, QByteArray& content, qint64 expected) override
        {
            return inner_.read(name, content, expected);
        }
        int write(const QByteArray& name, const QByteArray& content) override
        {
            const int result = inner_.write(name, content);
            written_ = true;
            QElapsedTimer waited;
            waited.start();
            while (!cancelled_ && waited.elapsed() < 5000)
                QThread::msleep(10);
            return result;
        }
        int remove(const QByteArray& name) override { return inner_.remove(name); }
        int start(const QByteArray& image) override { return inner_.start(image); }
        int setClock(int year, int month, int day, int hour, int minute, int second) override
        {
            return inner_.setClock(year, month, day, hour, minute, second);
        }

    private:
        LocalSocketSession inner_;
        std::atomic<bool>& written_;
        std::atomic<bool>& cancelled_;
    };
    showWindow();
    window->setDeviceLink(DeviceLink(1500, [&](int timeoutMs) {
        return std::make_unique<LateSession>(timeoutMs, written, cancelled);
    }));
    click(at("late/late"));
    watch([&](ProgressView& view) {
        if (written && !cancelled) {
            QTest::mouseClick(view.cancelButton(), Qt::LeftButton);
            cancelled = true;
        }
    });
    QTest::mouseClick(window->detailsPanel()->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(deviceNames(), QStringList{"late.pex"});
    EXPECT_EQ(ui.shownTexts(), QStringList{QStringLiteral("転送は中止する前に終わりました\r\n転送したファイル: late.pex")});
}

// The click lands between two files or in the middle of one: a file whose
// request it cut off is named among those left, though the device may have
// deleted it by then.
TEST_F(Work, ACancelClickStopsADelete)
{
    ASSERT_TRUE(emu.start({"--latency", "100"}));
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(putRaw(QStringLiteral("d%1.dat").arg(i).toLatin1(), "d"), 0);
    showWindow();
    QTreeWidget* files = window->devicePanel()->deviceFileList();
    files->setFocus();
    files->selectAll();
    bool clicked = false;
    watch([&](ProgressView& view) {
        if (!clicked && view.countLabel()->text() == "1 / 5") {
            clicked = true;
            QTest::mouseClick(view.cancelButton(), Qt::LeftButton);
        }
    });
    ui.answers.push_back(MsgAnswer::Yes);
    QTest::keyClick(files, Qt::Key_Delete);
    ASSERT_TRUE(clicked);
    const QStringList left = deviceNames();
    ASSERT_GE(left.size(), 2);
    ASSERT_LE(left.size(), 4);
    QStringList gone;
    for (int i = 0; i < 5 - left.size(); ++i)
        gone << QStringLiteral("d%1.dat").arg(i);
    const auto said = [](const QStringList& deleted, const QStringList& kept) {
        return QStringLiteral("削除を中止しました\r\n削除したファイル: ") + deleted.join(QStringLiteral("、")) +
               QStringLiteral("\r\n残したファイル: ") + kept.join(QStringLiteral("、"));
    };
    const QString told = ui.shownTexts().last();
    EXPECT_TRUE(told == said(gone, left) || told == said(gone.mid(0, gone.size() - 1), gone.mid(gone.size() - 1) + left))
        << told.toStdString();
    EXPECT_EQ(files->topLevelItemCount(), left.size());
}

// Closing the window during a run asks; yes stops the run, and the window
// closes once it has stopped.
TEST_F(Work, ClosingDuringARunAsksAndStopsIt)
{
    ASSERT_TRUE(emu.start({"--rate", "30000"}));
    for (int i = 0; i < 5; ++i)
        text(QStringLiteral("g/g%1.dat").arg(i), QByteArray(6000, char('a' + i)));
    pex("g/g.pex", "g");
    text("g/g.pfs", "g.pex\r\ng0.dat\r\ng1.dat\r\ng2.dat\r\ng3.dat\r\ng4.dat\r\n");
    showWindow();
    click(at("g/g"));
    bool asked = false;
    watch([&](ProgressView& view) {
        if (!asked && view.countLabel()->text() == "1 / 6") {
            asked = true;
            ui.answers.push_back(MsgAnswer::Yes);
            window->close();
            EXPECT_TRUE(window->isVisible());  // not before the run has stopped
        }
    });
    QTest::mouseClick(window->detailsPanel()->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(asked);
    EXPECT_EQ(ui.shownTexts().first(), QStringLiteral("P/ECEとの転送中です。中止して終了しますか？"));
    EXPECT_TRUE(deviceNames().isEmpty());  // taken back
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 3000));
}
