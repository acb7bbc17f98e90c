#pragma once
// Answers the device link with a device library: takes requests from any
// number of connections and has them carried out one at a time, in the order
// they came, on a worker thread, while this thread keeps taking the next ones.
// A call that does not come back in its time ends the bridge.
#include "libraryrequests.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

class DeviceLibrary;
class QLocalServer;
class QLocalSocket;
class ScratchFolder;

class BridgeServer : public QObject {
public:
    // libraryName names the library in what the bridge says when it gives up.
    BridgeServer(DeviceLibrary& library, ScratchFolder& scratch, int replyTimeoutMs, QString libraryName,
                 QObject* parent = nullptr);
    ~BridgeServer() override;
    BridgeServer(const BridgeServer&) = delete;
    BridgeServer& operator=(const BridgeServer&) = delete;

    // Listens where a device answers; false with a reason when it cannot.
    bool listen(QString* error);
    // Stops answering (a signal): the socket and the scratch files go, and the
    // event loop is left. A request under way is not waited for: the process
    // ends at once then, the library still in its call.
    void end();

    // The exit status after a call that did not come back in its time.
    static constexpr int kHungExitStatus = 3;

private:
    struct Pending {
        QPointer<QLocalSocket> socket;
        QByteArray request;
    };

    void onConnection();
    void onReadable(QLocalSocket* socket);
    // Forgets what a connection still had queued.
    void forget(QLocalSocket* socket);
    void runNext();
    void onAnswered(const LibraryAnswer& answer);
    void watch();
    [[noreturn]] void giveUp();
    void work();
    void stopWorker();

    ScratchFolder& scratch_;
    int replyTimeoutMs_;
    QString libraryName_;
    QLocalServer* server_ = nullptr;
    QHash<QLocalSocket*, QByteArray> buffers_;
    std::deque<Pending> queue_;
    std::optional<Pending> current_;
    qint64 currentLimitMs_ = 0;
    QTimer watchdog_;

    // The worker and what it shares with this thread.
    LibraryRequests requests_;
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<QByteArray> job_;
    bool quit_ = false;
    // The library function in its bracket now, and since when (ms of a steady clock; -1: none).
    std::atomic<const char*> callFunction_{nullptr};
    std::atomic<qint64> callStartedMs_{-1};
};
