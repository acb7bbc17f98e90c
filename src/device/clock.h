#pragma once
#include <QDateTime>

// Where the clock setting reads the time; tests run it faster than real time.
class ClockSource {
public:
    virtual ~ClockSource() = default;
    virtual QDateTime now() const { return QDateTime::currentDateTime(); }
    // Real milliseconds that pass while this clock advances clockMs.
    virtual int realMs(int clockMs) const { return clockMs; }
};

ClockSource& clockSource();
// Installs a clock (not owned); nullptr restores the real one.
void setClockSource(ClockSource* clock);

// The title during the countdown: "… 時刻設定完了まで、あと 42 秒" at second 18.
QString countdownTitle(const QString& savedTitle, int second);

// The times a device's clock takes: years 2000 to 2099 (it keeps two digits),
// a real date, 24 hours, 60 minutes and seconds. The program checks before it
// sends; the virtual device refuses the rest.
bool isDeviceClockTime(int year, int month, int day, int hour, int minute, int second);
