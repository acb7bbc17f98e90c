#include "ui/device/clocksetter.h"
#include "ui/device/devicereport.h"

#include "ui/common/uiservices.h"
#include "device/clock.h"
#include "device/deviceops.h"

#include <QEventLoop>
#include <QTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QWidget>

#include <optional>

ClockSetter::ClockSetter(QWidget* window, DeviceModel* device)
    : QObject(window),
      window_(window),
      device_(device),
      status_(new QWidget(window)),
      secondsLeft_(new QLabel(status_)),
      cancelButton_(new QToolButton(status_))
{
    auto* row = new QHBoxLayout(status_);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(secondsLeft_);
    row->addWidget(cancelButton_);
    secondsLeft_->setAccessibleDescription(QStringLiteral("P/ECEの時刻設定までの秒数"));
    cancelButton_->setText(QStringLiteral("キャンセル"));
    cancelButton_->setAutoRaise(true);
    cancelButton_->setAccessibleName(QStringLiteral("時刻設定をキャンセル"));
    cancelButton_->setFocusPolicy(Qt::TabFocus);
    status_->hide();
    connect(cancelButton_, &QToolButton::clicked, this, &ClockSetter::cancel);
}

void ClockSetter::cancel()
{
    if (state_ != State::Waiting)
        return;
    state_ = State::Cancelling;
    if (run_)
        run_->requestStop();
    if (wait_)
        wait_->exit();
}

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
    // A second request while a countdown runs would set the clock twice: it
    // asks whether to stop the wait instead.
    if (state_ == State::Waiting) {
        if (showMessage(QStringLiteral("P/ECEの時刻設定を待っています\r\n待つのをやめますか？"), MsgIcon::Question,
                        MsgButtons::YesNo, 2, window_) == MsgAnswer::Yes)
            cancel();
        return DeviceResult::done();
    }
    if (state_ != State::Idle)
        return DeviceResult::done();
    const QString saved = window_->windowTitle();
    state_ = State::Waiting;
    int lastShown = -1;
    Progress run;
    run_ = &run;
    // Not a run to ask about when the window closes: closing ends the wait, the clock untouched.
    std::optional<DeviceModel::Operation> operation(std::in_place, *device_);

    // Each wait lets the window's events through until the seconds change:
    // the title counts down and the window's close can stop it.
    const ClockOutcome outcome = setClockAtNextMinute(device_->link(), [&](int secondsLeft, int waitMs) {
        if (secondsLeft != lastShown) {
            lastShown = secondsLeft;
            window_->setWindowTitle(countdownTitle(saved, 60 - secondsLeft));
            secondsLeft_->setText(QStringLiteral("時刻設定まで あと %1 秒").arg(secondsLeft));
            status_->show();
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
    }, run);
    run_ = nullptr;
    status_->hide();
    if (outcome.status == ClockOutcome::Status::Cancelled && state_ == State::Stopped)
        return DeviceResult::done();  // stopped by the window's closing: the clock is not touched
    operation.reset();
    window_->setWindowTitle(saved);
    if (outcome.status == ClockOutcome::Status::Cancelled) {
        state_ = State::Idle;
        showMessage(QStringLiteral("時刻設定を中止しました。P/ECEの時計は変えていません"), MsgIcon::Information,
                    MsgButtons::Ok, 1, window_);
        return DeviceResult::done();
    }
    // Done only when the device took the time.
    if (outcome.status == ClockOutcome::Status::Set)
        showMessage(QStringLiteral("時刻設定完了"), MsgIcon::Information, MsgButtons::Ok, 1, window_);
    else
        showDeviceFailure(deviceResultText(outcome.result), outcome.result, window_);
    state_ = State::Idle;
    return outcome.result;
}
