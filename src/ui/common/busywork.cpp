/*
 * Runs work on a worker thread while a local event loop spins; a 20 ms poll quits the loop once
 * the worker sets its done flag.
 */
#include "ui/common/busywork.h"

#include <QEventLoop>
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
