#include "device/clocksetter.h"

#include "common/uiservices.h"
#include "device/clock.h"
#include "device/devicelink.h"

#include <QEventLoop>
#include <QTimer>
#include <QWidget>

ClockSetter::ClockSetter(QWidget* window) : QObject(window), window_(window) {}

void ClockSetter::stop()
{
    if (state_ == State::Idle)
        return;
    state_ = State::Stopped;
    if (wait_)
        wait_->exit();
}

int ClockSetter::setAtNextMinute()
{
    // A second request while a countdown runs would set the clock twice.
    if (state_ != State::Idle)
        return 0;
    const QString saved = window_->windowTitle();
    state_ = State::Waiting;
    int lastShown = 0;

    // Wait on a timer due at each change of the seconds: the title counts down
    // and the clock is set within the first moments of the new minute.
    QEventLoop wait;
    QTimer tick;
    tick.setSingleShot(true);
    tick.setTimerType(Qt::PreciseTimer);
    bool minuteReached = false;
    auto step = [&] {
        QDateTime now = clockSource().now();
        int second = now.time().second();
        if (second == 0 || state_ != State::Waiting) {
            minuteReached = second == 0;
            wait.exit();
            return;
        }
        if (second != lastShown) {
            lastShown = second;
            window_->setWindowTitle(countdownTitle(saved, second));
        }
        tick.start(clockSource().realMs(1000 - now.time().msec()) + 1);
    };
    connect(&tick, &QTimer::timeout, &wait, step);
    if (clockSource().now().time().second() != 0) {
        QTimer::singleShot(0, &wait, step);
        wait_ = &wait;
        wait.exec();
        wait_ = nullptr;
    } else {
        minuteReached = true;
    }
    if (state_ != State::Waiting || !minuteReached)
        return 0;  // stopped by the window's closing: the clock is not touched

    int result = DeviceLink().setClock(clockSource().now());
    window_->setWindowTitle(saved);
    // Done only when the device took the time.
    if (result == 0)
        showMessage(QStringLiteral("時刻設定完了"), MsgIcon::Information, MsgButtons::Ok, 1, window_);
    else
        showMessage(deviceResultText(result), MsgIcon::Critical, MsgButtons::Ok, 1, window_);
    state_ = State::Idle;
    return result;
}
