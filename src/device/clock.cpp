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
