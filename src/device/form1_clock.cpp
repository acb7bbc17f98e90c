// Setting the device clock from the PC clock at the start of the next minute.
#include "app/form1.h"
#include "common/uiservices.h"
#include "device/clock.h"
#include "device/ism.h"

#include <QEventLoop>
#include <QTimer>

void Form1::mnuSetTime_Click() { pceSetTime(); }

int Form1::pceSetTime()
{
    // A second request while a countdown runs would set the clock twice.
    if (TimeSetState != 0)
        return 0;
    const QString saved = windowTitle();
    TimeSetState = 1;
    int lastShown = 0;

    // Wait on a timer due at each change of the seconds: the title counts down
    // and the clock is set within the first moments of the new minute.
    QEventLoop wait;
    QTimer tick;
    tick.setSingleShot(true);
    tick.setTimerType(Qt::PreciseTimer);
    bool minuteReached = false;
    auto step = [&] {
        QDateTime now = Clock().now();
        int second = now.time().second();
        if (second == 0 || TimeSetState != 1) {
            minuteReached = second == 0;
            wait.exit();
            return;
        }
        if (second != lastShown) {
            lastShown = second;
            setWindowTitle(CountdownTitle(saved, second));
        }
        tick.start(Clock().realMs(1000 - now.time().msec()) + 1);
    };
    connect(&tick, &QTimer::timeout, &wait, step);
    if (Clock().now().time().second() != 0) {
        QTimer::singleShot(0, &wait, step);
        timeSetWait_ = &wait;
        wait.exec();
        timeSetWait_ = nullptr;
    } else {
        minuteReached = true;
    }
    if (TimeSetState != 1 || !minuteReached)
        return 0;  // stopped by the window's closing: the clock is not touched

    const QDateTime now = Clock().now();
    ismInit();
    int result = ismRTCSet(now.date().year(), now.date().month(), now.date().day(), now.time().hour(),
                           now.time().minute(), 0);
    ismExit();
    setWindowTitle(saved);
    MsgBox(QStringLiteral("時刻設定完了"), MsgIcon::Information, MsgButtons::Ok, 1, this);
    TimeSetState = 0;
    return result;
}
