#include "ui/device/clocksetter.h"

#include "ui/common/uiservices.h"
#include "device/clock.h"
#include "device/deviceops.h"

#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <optional>

ClockSetter::ClockSetter(QWidget* window, DeviceModel* device) : QObject(window), window_(window), device_(device) {}

void ClockSetter::stop()
{
    if (state_ == State::Idle)
        return;
    state_ = State::Stopped;
    if (wait_)
        wait_->exit();
}

DeviceResult ClockSetter::setAtNextMinute()
{
    // A second request while a countdown runs would set the clock twice.
    if (state_ != State::Idle)
        return DeviceResult::done();
    const QString saved = window_->windowTitle();
    state_ = State::Waiting;
    int lastShown = -1;
    std::optional<DeviceModel::Operation> operation(std::in_place, *device_);

    // Each wait lets the window's events through until the seconds change:
    // the title counts down and the window's close can stop it.
    const ClockOutcome outcome = setClockAtNextMinute(device_->link(), [&](int secondsLeft, int waitMs) {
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
        return DeviceResult::done();  // stopped by the window's closing: the clock is not touched
    operation.reset();
    window_->setWindowTitle(saved);
    // Done only when the device took the time.
    if (outcome.status == ClockOutcome::Status::Set)
        showMessage(QStringLiteral("時刻設定完了"), MsgIcon::Information, MsgButtons::Ok, 1, window_);
    else
        showMessage(deviceResultText(outcome.result), MsgIcon::Critical, MsgButtons::Ok, 1, window_);
    state_ = State::Idle;
    return outcome.result;
}
