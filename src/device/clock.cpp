/*
 * Keeps which clock the program reads, the real one unless a test installs its own, and builds the
 * countdown title and the check of which times a device's clock accepts.
 */
#include "device/clock.h"

namespace {

ClockSource realClock;
ClockSource* installed = nullptr;

}  // namespace

ClockSource& clockSource() { return installed ? *installed : realClock; }

void setClockSource(ClockSource* clock) { installed = clock; }

QString countdownTitle(const QString& savedTitle, int second)
{
    return savedTitle + QStringLiteral(" 時刻設定完了まで、あと ") + QString::number(60 - second) + QStringLiteral(" 秒");
}

bool isDeviceClockTime(int year, int month, int day, int hour, int minute, int second)
{
    // The year bounds are checked first, so QDate::isValid is only asked about years from 2000 to
    // 2099.
    return year >= 2000 && year <= 2099 && QDate::isValid(year, month, day) && hour >= 0 && hour <= 23 &&
           minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}
