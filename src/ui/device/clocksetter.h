#pragma once
// Setting the device clock from the PC clock at the start of the next minute,
// with a countdown in the window's title and, in the status bar, the seconds
// left and キャンセル. The window stays usable meanwhile.
#include "device/devicemodel.h"

#include <QObject>

class QEventLoop;
class QLabel;
class QToolButton;
class QWidget;

class ClockSetter : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Waiting, Cancelling, Stopped };

    // window: whose title counts down and who owns the completion box; device:
    // the device it sets, refreshed when it is done.
    ClockSetter(QWidget* window, DeviceModel* device);

    // Waits for the next minute, then sets the device clock; the device result.
    // Done without touching the device when a countdown already runs or it was stopped.
    DeviceResult setAtNextMinute();
    // Ends a countdown for good without touching the clock: the window closes.
    void stop();
    // Stops the wait without touching the clock, and says so (キャンセル).
    void cancel();
    // For the status bar: the seconds left and キャンセル, shown while waiting.
    QWidget* statusWidget() const { return status_; }
    QLabel* secondsLeftLabel() const { return secondsLeft_; }
    QToolButton* cancelButton() const { return cancelButton_; }
    State state() const { return state_; }

private:
    QWidget* window_;
    DeviceModel* device_;
    Progress* run_ = nullptr;  // the wait under way
    QWidget* status_;
    QLabel* secondsLeft_;
    QToolButton* cancelButton_;
    State state_ = State::Idle;
    QEventLoop* wait_ = nullptr;  // while a countdown runs
};
