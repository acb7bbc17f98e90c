/*
 * Keeps the work's counts under one mutex: setTotals starts the clock, each item is begun,
 * advanced and finished, and state() hands viewers a copy that folds in the unfinished item's
 * share and the elapsed time.
 */
#include "common/progress.h"

#include <algorithm>

qint64 Progress::State::remainingMs() const
{
    // Too early to tell until a few hundred milliseconds and some bytes went by.
    if (bytesTotal <= 0 || bytesDone <= 0 || elapsedMs < 500)
        return -1;
    // The elapsed time is scaled by bytes left over bytes done: 2000 ms for 1 MB of 4 MB gives
    // 6000 ms.
    const qint64 left = std::max<qint64>(0, bytesTotal - bytesDone);
    return static_cast<qint64>(static_cast<double>(elapsedMs) * static_cast<double>(left) /
                               static_cast<double>(bytesDone));
}

double Progress::State::fraction() const
{
    const double part = bytesTotal > 0   ? double(bytesDone) / double(bytesTotal)
                        : filesTotal > 0 ? double(filesDone) / double(filesTotal)
                                         : 0.0;
    return std::clamp(part, 0.0, 1.0);
}

void Progress::setTotals(qint64 files, qint64 bytes)
{
    QMutexLocker lock(&guard_);
    state_.filesTotal = files;
    state_.bytesTotal = bytes;
    clock_.start();
}

void Progress::startItem(const QString& name, qint64 bytes)
{
    QMutexLocker lock(&guard_);
    state_.current = name;
    itemBytes_ = bytes;
    itemDone_ = 0;
}

void Progress::setItemPart(double fraction)
{
    QMutexLocker lock(&guard_);
    // Only the item's share moves: 1000 bytes at 0.4 shows 400 until finishItem replaces it with
    // the whole size or nothing.
    itemDone_ = static_cast<qint64>(static_cast<double>(itemBytes_) * std::clamp(fraction, 0.0, 1.0));
}

void Progress::finishItem(bool succeeded)
{
    QMutexLocker lock(&guard_);
    if (succeeded) {
        ++state_.filesDone;
        state_.bytesDone += itemBytes_;
    }
    itemBytes_ = 0;
    itemDone_ = 0;
}

void Progress::setCurrent(const QString& text)
{
    QMutexLocker lock(&guard_);
    state_.current = text;
}

Progress::State Progress::state() const
{
    QMutexLocker lock(&guard_);
    State copy = state_;
    // The unfinished item's share is added to the copy only, so state_ holds finished items alone.
    copy.bytesDone += itemDone_;
    copy.elapsedMs = clock_.isValid() ? clock_.elapsed() : 0;
    return copy;
}

Progress& unwatched()
{
    // Each caller its own: one nobody stops may still be updated from several threads.
    thread_local Progress none;
    return none;
}
