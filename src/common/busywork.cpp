/*
 * Runs work on a second thread while the calling thread spins a local event loop behind a
 * window-modal busy indicator, returning once the work ends. The worker's progress text goes into
 * a mutex-guarded string that a 50 ms timer copies into the label; the timer also quits the loop
 * once done is set.
 */
#include "common/busywork.h"

#include <QEventLoop>
#include <QMutex>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <thread>

void runBusy(QWidget* owner, const QString& title, const std::function<void(const ProgressReport&)>& work)
{
    QProgressDialog indicator(title, QString(), 0, 0, owner);
    indicator.setWindowTitle(QStringLiteral("MOKUREN"));
    indicator.setWindowModality(Qt::WindowModal);
    indicator.setMinimumDuration(400);
    indicator.setAutoReset(false);
    indicator.setAutoClose(false);

    QMutex guard;
    QString latest;
    std::atomic<bool> done{false};
    QEventLoop wait;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, &wait, [&] {
        {
            QMutexLocker lock(&guard);
            if (!latest.isEmpty())
                indicator.setLabelText(title + QStringLiteral("\n") + latest);
        }
        indicator.setValue(0);  // keeps the busy bar moving and shows the indicator when due
        if (done)
            wait.quit();
    });
    std::thread worker([&] {
        work([&](const QString& now) {
            QMutexLocker lock(&guard);
            latest = now;
        });
        done = true;
    });
    poll.start();
    wait.exec();
    // The lambdas hold these locals by reference, so the thread must end before they go.
    worker.join();
}
