#pragma once
// Setting the device clock from the PC clock at the start of the next minute,
// with a countdown in the window's title.
#include "device/devicemodel.h"

#include <QObject>

class QEventLoop;
class QWidget;

class ClockSetter : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Waiting, Stopped };

    // window: whose title counts down and who owns the completion box; device:
    // the device it sets, refreshed when it is done.
    ClockSetter(QWidget* window, DeviceModel* device);

    // Waits for the next minute, then sets the device clock; the device result.
    // Done without touching the device when a countdown already runs or it was stopped.
    DeviceResult setAtNextMinute();
    // Ends a countdown for good without touching the clock: the window closes.
    void stop();
    State state() const { return state_; }

private:
    QWidget* window_;
    DeviceModel* device_;
    State state_ = State::Idle;
    QEventLoop* wait_ = nullptr;  // while a countdown runs
};
