#include "device/clock.h"

namespace {

ClockSource realClock;
ClockSource* installed = nullptr;

}  // namespace

ClockSource& Clock() { return installed ? *installed : realClock; }

void SetClock(ClockSource* clock) { installed = clock; }

QString CountdownTitle(const QString& savedTitle, int second)
{
    return savedTitle + QStringLiteral(" 時刻設定完了まで、あと ") + QString::number(60 - second) + QStringLiteral(" 秒");
}
