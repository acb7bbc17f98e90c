#include "ui/app/mainwindow.h"
#include "ui/device/clocksetter.h"
#include "ui/device/devicepanel.h"
#include "ui/library/applistview.h"
#include "ui/library/detailspanel.h"
#include "device/devicemodel.h"
#include "pexwriter.h"
#include "support/devicefixture.h"
#include "ui/support/fakeui.h"

#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>

#include <cmath>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// A clock that starts at a chosen time and runs `speed` times faster than real
// time, from the first time it is read: the device's probe before the wait,
// slow on a busy machine, costs none of its seconds.
class FastClock : public ClockSource {
public:
    FastClock(QDateTime start, int speed) : start_(std::move(start)), speed_(speed) {}
    QDateTime now() const override
    {
        if (!timer_.isValid())
            timer_.start();
        return start_.addMSecs(timer_.elapsed() * speed_);
    }
    int realMs(int clockMs) const override { return (clockMs + speed_ - 1) / speed_; }

private:
    QDateTime start_;
    int speed_;
    mutable QElapsedTimer timer_;
};

class ClockSetting : public DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        window = std::make_unique<MainWindow>(resetProgramState(program));
        window->setDeviceLink(link);
        window->setWindowTitle("MOKUREN Ver 0.21");
        QObject::connect(window.get(), &QWidget::windowTitleChanged, [this](const QString& t) { titles << t; });
    }
    void TearDown() override
    {
        window.reset();
        DeviceFixture::TearDown();
    }
    void useClock(const QDateTime& start, int speed)
    {
        installed.reset();
        clock = std::make_unique<FastClock>(start, speed);
        installed.emplace(clock.get());
    }
    ClockSetter::State state() const { return window->clockSetter()->state(); }
    std::unique_ptr<FastClock> clock;
    std::optional<InstalledClock> installed;
    std::unique_ptr<MainWindow> window;
    QStringList titles;

    FakeUi ui;
};

QDateTime at(int year, int month, int day, int hour, int minute, int second, int ms = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms));
}

}  // namespace

TEST(Countdown, TitleText)
{
    EXPECT_EQ(countdownTitle("MOKUREN Ver 0.21", 18), QStringLiteral("MOKUREN Ver 0.21 時刻設定完了まで、あと 42 秒"));
}

TEST_F(ClockSetting, CountsDownAndSetsTheNextMinute)
{
    ASSERT_TRUE(emu.start());
    useClock(at(2026, 12, 13, 12, 34, 1, 500), 60);
    EXPECT_TRUE(window->setDeviceClock().isDone());
    ASSERT_GE(titles.size(), 3);
    EXPECT_EQ(titles.first(), QStringLiteral("MOKUREN Ver 0.21 時刻設定完了まで、あと 59 秒"));
    EXPECT_EQ(titles[titles.size() - 2], QStringLiteral("MOKUREN Ver 0.21 時刻設定完了まで、あと 1 秒"));
    EXPECT_EQ(titles.last(), "MOKUREN Ver 0.21");
    EXPECT_EQ(titles.removeDuplicates(), 0);  // one title per second, not per turn
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("時刻設定完了"));
    EXPECT_EQ(ui.shown[0].icon, MsgIcon::Information);
    EXPECT_EQ(state(), ClockSetter::State::Idle);
    auto image = emu.image();
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->clock.set);
    EXPECT_EQ(image->clock.hour, 12);
    EXPECT_EQ(image->clock.minute, 35);
    EXPECT_EQ(image->clock.second, 0);
}

TEST_F(ClockSetting, AtSecondZeroTheClockIsSetAtOnce)
{
    ASSERT_TRUE(emu.start());
    useClock(at(2026, 12, 13, 8, 0, 0, 100), 1);
    window->setDeviceClock();
    EXPECT_TRUE(titles.filter(QStringLiteral("あと")).isEmpty());
    EXPECT_EQ(emu.image()->clock.minute, 0);
    EXPECT_EQ(emu.image()->clock.hour, 8);
}

TEST_F(ClockSetting, TheDateIsReadAfterTheWait)
{
    ASSERT_TRUE(emu.start());
    useClock(at(2026, 12, 31, 23, 59, 58, 0), 10);
    window->setDeviceClock();
    DeviceClock c = emu.image()->clock;
    EXPECT_EQ(c.year, 2027);
    EXPECT_EQ(c.month, 1);
    EXPECT_EQ(c.day, 1);
    EXPECT_EQ(c.hour, 0);
    EXPECT_EQ(c.minute, 0);
}

TEST_F(ClockSetting, ClosingTheWindowStopsTheWait)
{
    ASSERT_TRUE(emu.start());
    useClock(at(2026, 12, 13, 12, 34, 10), 1);
    window->show();
    QTimer::singleShot(300, window.get(), [this] { window->close(); });
    QElapsedTimer waited;
    waited.start();
    EXPECT_TRUE(window->setDeviceClock().isDone());
    EXPECT_LT(waited.elapsed(), 5000);
    EXPECT_FALSE(emu.image()->clock.set);
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_EQ(state(), ClockSetter::State::Stopped);
}

// 時刻設定 chosen again while the wait runs asks whether to stop it: no goes
// on waiting (the clock is set once), yes stops it and says the clock was not set.
TEST_F(ClockSetting, ASecondRequestDuringTheCountdownAsksWhetherToStop)
{
    ASSERT_TRUE(emu.start());
    const QString question = QStringLiteral("P/ECEの時刻設定を待っています\r\n待つのをやめますか？");
    struct Case {
        MsgAnswer answer;
        int hour;  // what the clock is set to; the device's hour after
        int deviceHour;
        QString last;
    } cases[] = {
        {MsgAnswer::No, 12, 12, QStringLiteral("時刻設定完了")},
        {MsgAnswer::Yes, 13, 12, QStringLiteral("時刻設定を中止しました。P/ECEの時計は変えていません")},
    };
    for (const Case& c : cases) {
        ui.shown.clear();
        useClock(at(2026, 12, 13, c.hour, 34, 57), 3);
        QTimer::singleShot(50, window.get(), [&] {
            ui.answers.push_back(c.answer);
            window->menus().setClock->trigger();
        });
        window->setDeviceClock();
        EXPECT_EQ(ui.shownTexts(), (QStringList{question, c.last}));
        EXPECT_TRUE(emu.image()->clock.set);
        EXPECT_EQ(emu.image()->clock.hour, c.deviceHour);
        EXPECT_EQ(titles.last(), "MOKUREN Ver 0.21");
        EXPECT_EQ(state(), ClockSetter::State::Idle);
    }
}

// The status bar counts the seconds down beside キャンセル; a click on it
// stops the wait, the clock untouched, and says so.
TEST_F(ClockSetting, TheStatusBarCountsDownAndCanStopTheWait)
{
    ASSERT_TRUE(emu.start());
    window->show();
    useClock(at(2026, 12, 13, 12, 34, 30), 1);
    QStringList seen;
    bool othersWaited = false;
    QTimer::singleShot(1200, window.get(), [&] {
        ClockSetter* setter = window->clockSetter();
        if (setter->statusWidget()->isVisible())
            seen << setter->secondsLeftLabel()->text();
        // One device operation at a time: the others wait; 時刻設定 stays, to ask.
        othersWaited = !window->devicePanel()->isEnabled() && !window->menus().backup->isEnabled() &&
                       window->menus().setClock->isEnabled();
        QTest::mouseClick(setter->cancelButton(), Qt::LeftButton);
    });
    EXPECT_TRUE(window->menus().backup->isEnabled());
    window->setDeviceClock();
    EXPECT_TRUE(othersWaited);
    EXPECT_TRUE(window->devicePanel()->isEnabled());
    EXPECT_TRUE(window->menus().backup->isEnabled());
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen[0].startsWith(QStringLiteral("時刻設定まで あと 2"))) << seen[0].toStdString();  // 29 or 28
    EXPECT_FALSE(window->clockSetter()->statusWidget()->isVisible());
    EXPECT_FALSE(emu.image()->clock.set);
    EXPECT_EQ(ui.shownTexts(), QStringList{QStringLiteral("時刻設定を中止しました。P/ECEの時計は変えていません")});
}

// During 時刻設定 the status bar shows whole the free space and the countdown
// beside its キャンセル, at the window's size as it opens and at its least, with
// an app's reason why it cannot be sent shown before; whatever else it shows
// is whole too, and what gives way comes back once the countdown ends.
TEST_F(ClockSetting, TheStatusBarCutsNothingDuringTheCountdown)
{
    ASSERT_TRUE(emu.start());
    ASSERT_TRUE(link.writeFile(pcFile("big.dat", QByteArray(300000, 'x'))).isDone());
    QTemporaryDir library;
    Settings settings = resetProgramState(program);
    settings.baseDir = dirWithSeparator(library);
    writeBytes(settings.baseDir + "huge/huge.pex", makePex("Huge", QByteArray(), 400000));
    window = std::make_unique<MainWindow>(settings);
    window->setDeviceLink(link);
    window->populate();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    AppListView* list = window->appList();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    DevicePanel* device = window->devicePanel();
    QLabel* free = device->freeSpaceLabel();
    QLabel* check = window->detailsPanel()->checkStatus();
    ASSERT_TRUE(free->text().endsWith(QStringLiteral("Free"))) << free->text().toStdString();
    ASSERT_FALSE(check->text().isEmpty());
    const auto whole = [](const QLabel* label) {
        return label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width();
    };
    const auto everyLabelWhole = [&](const char* when) {
        for (const QLabel* label : window->statusStrip()->findChildren<QLabel*>()) {
            if (label->isVisible() && !label->text().isEmpty()) {
                EXPECT_TRUE(whole(label)) << when << ": " << label->text().toStdString();
            }
        }
        const QRect strip = window->statusStrip()->rect();
        for (const QWidget* part : window->statusStrip()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (part->isVisible()) {
                EXPECT_TRUE(strip.contains(part->geometry())) << when << ": " << part->metaObject()->className();
            }
        }
    };
    const QSize sizes[] = {window->size(), window->minimumSize().expandedTo(window->minimumSizeHint())};
    for (const QSize& size : sizes) {
        window->resize(size);
        QCoreApplication::processEvents();
        everyLabelWhole("before");
        useClock(at(2026, 12, 13, 12, 34, 30), 1);
        bool seen = false;
        QTimer::singleShot(1200, window.get(), [&] {
            ClockSetter* setter = window->clockSetter();
            seen = setter->statusWidget()->isVisible();
            EXPECT_TRUE(free->isVisible());
            EXPECT_TRUE(whole(free)) << free->text().toStdString();
            EXPECT_TRUE(whole(setter->secondsLeftLabel())) << setter->secondsLeftLabel()->text().toStdString();
            EXPECT_TRUE(setter->cancelButton()->isVisible());
            EXPECT_LE(setter->cancelButton()->fontMetrics().horizontalAdvance(setter->cancelButton()->text()),
                      setter->cancelButton()->width());
            everyLabelWhole("counting down");
            QTest::mouseClick(setter->cancelButton(), Qt::LeftButton);
        });
        window->setDeviceClock();
        EXPECT_TRUE(seen) << size.width();
        QCoreApplication::processEvents();
        EXPECT_TRUE(check->isVisible()) << size.width();
        everyLabelWhole("after");
    }
}

// The usage bar's label lies across its filled part and its empty one: on
// each, the text's darkest (or lightest) pixels stand out from the bar behind.
TEST_F(ClockSetting, TheUsageBarsLabelReadsOnBothParts)
{
    ASSERT_TRUE(emu.start());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // About half the device: the label's middle lies on the edge of the fill.
    QTest::mouseClick(window->devicePanel()->refreshButton(), Qt::LeftButton);
    const int sectors = window->devicePanel()->model()->snapshot().totalSectors();
    ASSERT_GT(sectors, 0);
    ASSERT_TRUE(link.writeFile(pcFile("half.dat", QByteArray(qint64(sectors) * 4096 / 2, 'x'))).isDone());
    QTest::mouseClick(window->devicePanel()->refreshButton(), Qt::LeftButton);
    QProgressBar* bar = window->devicePanel()->usageBar();
    ASSERT_TRUE(bar->isVisible());
    ASSERT_GT(bar->value(), 30);
    ASSERT_LT(bar->value(), 70);
    const QImage withText = bar->grab().toImage();
    bar->setTextVisible(false);
    const QImage without = bar->grab().toImage();
    bar->setTextVisible(true);
    ASSERT_EQ(withText.size(), without.size());
    const auto luminance = [](QColor c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    // The best contrast a text pixel has with the bar behind it, on the filled and the empty side.
    const int edge = withText.width() * bar->value() / 100;
    double best[2] = {0, 0};
    for (int y = 0; y < withText.height(); ++y)
        for (int x = 0; x < withText.width(); ++x) {
            const QColor text = withText.pixelColor(x, y), behind = without.pixelColor(x, y);
            if (text == behind)
                continue;
            const double a = luminance(text), b = luminance(behind);
            const double ratio = (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
            double& side = best[x < edge ? 0 : 1];
            side = std::max(side, ratio);
        }
    EXPECT_GE(best[0], 4.5) << "on the filled part";
    EXPECT_GE(best[1], 4.5) << "on the empty part";
    // Its label fits it.
    EXPECT_LE(bar->fontMetrics().horizontalAdvance(bar->text()), bar->width());
}

TEST_F(ClockSetting, NoDeviceSaysSoInsteadOfCompletion)
{
    useClock(at(2026, 12, 13, 12, 34, 59, 800), 1);
    EXPECT_TRUE(window->setDeviceClock().isNoDevice());
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("P/ECEが接続されていません"));
    EXPECT_EQ(ui.shown[0].icon, MsgIcon::Critical);
    // Found out before the wait: no countdown for a device that is not there.
    EXPECT_TRUE(titles.isEmpty()) << titles.join(" | ").toStdString();
    EXPECT_EQ(window->windowTitle(), "MOKUREN Ver 0.21");
}

TEST_F(ClockSetting, RefusedTimeShowsTheDeviceError)
{
    ASSERT_TRUE(emu.start({"--stop-after", "1"}));  // tells its version, then never answers
    useClock(at(2026, 12, 13, 12, 34, 59, 900), 1);
    EXPECT_EQ(window->setDeviceClock().kind(), DeviceResult::Kind::NoAnswer);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("タイムアウト"));
}
