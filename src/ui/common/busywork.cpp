#include "ui/common/busywork.h"

#include <QEventLoop>
#include <QMutex>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <thread>

void runOffThread(const std::function<void()>& work)
{
    std::atomic<bool> done{false};
    QEventLoop wait;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &wait, [&] {
        if (done)
            wait.quit();
    });
    std::thread worker([&] {
        work();
        done = true;
    });
    poll.start();
    wait.exec();
    worker.join();
}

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
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, &indicator, [&] {
        {
            QMutexLocker lock(&guard);
            if (!latest.isEmpty())
                indicator.setLabelText(title + QStringLiteral("\n") + latest);
        }
        indicator.setValue(0);  // keeps the busy bar moving and shows the indicator when due
    });
    poll.start();
    runOffThread([&] {
        work([&](const QString& now) {
            QMutexLocker lock(&guard);
            latest = now;
        });
    });
}
