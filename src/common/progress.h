#pragma once
// One contract for long work: how far along it is (files and bytes, done and
// in all), what it is at, and whether its viewer asked it to stop. The work
// updates it from its own thread and looks at stopRequested() between
// requests (and a device link made to stop by it, during one); viewers (a
// progress window, pece's line on a terminal) read a copy of it from theirs
// whenever they like.
#include <QElapsedTimer>
#include <QMutex>
#include <QString>

#include <atomic>

class Progress {
public:
    struct State {
        qint64 filesDone = 0;
        qint64 filesTotal = 0;  // 0: not known (yet)
        qint64 bytesDone = 0;
        qint64 bytesTotal = 0;  // 0: not known (yet)
        QString current;        // the item the work is at
        qint64 elapsedMs = 0;   // since the totals were set
        // Milliseconds left at the rate so far; -1 until it can be told.
        qint64 remainingMs() const;
        // How far along, 0 to 1: by bytes when they are known, else by files.
        double fraction() const;
    };

    // The totals, once the work knows them; the clock for the estimate starts.
    void setTotals(qint64 files, qint64 bytes);
    // The work begins an item of this size.
    void startItem(const QString& name, qint64 bytes = 0);
    // How far the item begun last has come, 0 to 1: a file part-way across a
    // slow link moves the bar and the time left before it is over.
    void setItemPart(double fraction);
    // The item begun last is over: its file and bytes count when it succeeded;
    // one that failed counts for nothing, so a run that failed never reads as whole.
    void finishItem(bool succeeded = true);
    // A message in place of an item's name ("P/ECE内のファイルを削除しています").
    void setCurrent(const QString& text);

    State state() const;

    // Asked by the viewer, from any thread; the work stops at its next chance.
    void requestStop() { stop_ = true; }
    bool stopRequested() const { return stop_; }

private:
    mutable QMutex guard_;
    State state_;
    qint64 itemBytes_ = 0;
    qint64 itemDone_ = 0;  // of itemBytes_, shown before the item is over
    QElapsedTimer clock_;
    std::atomic<bool> stop_{false};
};

// For work given no contract: one that nobody watches and nobody stops.
Progress& unwatched();
