#include "device/clocksetter.h"

#include "common/uiservices.h"
#include "device/clock.h"
#include "device/deviceops.h"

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
    int lastShown = -1;

    // Each wait lets the window's events through until the seconds change:
    // the title counts down and the window's close can stop it.
    const ClockOutcome outcome = setClockAtNextMinute(link_, [&](int secondsLeft, int waitMs) {
        if (secondsLeft != lastShown) {
            lastShown = secondsLeft;
            window_->setWindowTitle(countdownTitle(saved, 60 - secondsLeft));
        }
        QEventLoop wait;
        QTimer tick;
        tick.setSingleShot(true);
        tick.setTimerType(Qt::PreciseTimer);
        connect(&tick, &QTimer::timeout, &wait, &QEventLoop::quit);
        tick.start(waitMs);
        wait_ = &wait;
        wait.exec();
        wait_ = nullptr;
        return state_ == State::Waiting;
    });
    if (outcome.status == ClockOutcome::Status::Cancelled)
        return 0;  // stopped by the window's closing: the clock is not touched
    window_->setWindowTitle(saved);
    // Done only when the device took the time.
    if (outcome.status == ClockOutcome::Status::Set)
        showMessage(QStringLiteral("時刻設定完了"), MsgIcon::Information, MsgButtons::Ok, 1, window_);
    else
        showMessage(deviceResultText(outcome.result), MsgIcon::Critical, MsgButtons::Ok, 1, window_);
    state_ = State::Idle;
    return outcome.result;
}
