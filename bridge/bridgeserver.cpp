#include "bridgeserver.h"

#include "linkplace.h"
#include "scratchfolder.h"

#include "device/linkprotocol.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// How often a call under way is looked at: the watchdog's grain.
constexpr int kWatchMs = 20;
// Connections held at once: the oldest goes first, so that a flood of them
// never runs the bridge out of files (the server would stop listening).
constexpr int kMostConnections = 64;
// Replies a client has not read yet that it may leave with the bridge; beyond
// them its requests wait, so a client that never reads cannot fill the memory.
constexpr qint64 kMostUnreadReplyBytes = 4 * 1024 * 1024;

}  // namespace

BridgeServer::BridgeServer(DeviceLibrary& library, ScratchFolder& scratch, int replyTimeoutMs, QString libraryName,
                           QObject* parent)
    : QObject(parent),
      scratch_(scratch),
      replyTimeoutMs_(replyTimeoutMs),
      libraryName_(std::move(libraryName)),
      requests_(library, scratch,
                [this](const char* function) {
                    // The function is set before the start, so that a watchdog that sees a start knows
                    // whose it is; the bracket's clock starts with its first call and runs through all three.
                    if (function != nullptr) {
                        callFunction_ = function;
                        if (callStartedMs_ < 0)
                            callStartedMs_ = steadyMs();
                    } else {
                        callStartedMs_ = -1;
                    }
                })
{
    watchdog_.setInterval(kWatchMs);
    connect(&watchdog_, &QTimer::timeout, this, &BridgeServer::watch);
    worker_ = std::thread([this] { work(); });
}

BridgeServer::~BridgeServer() { stopWorker(); }

void BridgeServer::stopWorker()
{
    if (!worker_.joinable())
        return;
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_one();
    worker_.join();
}

bool BridgeServer::listen(QString* error)
{
    server_ = linkplace::listen(this, error);
    if (!server_)
        return false;
    connect(server_, &QLocalServer::newConnection, this, &BridgeServer::onConnection);
    return true;
}

void BridgeServer::onConnection()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (order_.size() >= kMostConnections) {
            QLocalSocket* oldest = order_.takeFirst();
            forget(oldest);
            buffers_.remove(oldest);
            oldest->abort();
            oldest->deleteLater();
        }
        order_.append(socket);
        buffers_.insert(socket, {});
        // What has not been taken off the connection stays with the client.
        socket->setReadBufferSize(1024 * 1024);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QLocalSocket::bytesWritten, this, [this, socket] { onReadable(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            forget(socket);
            buffers_.remove(socket);
            order_.removeOne(socket);
            socket->deleteLater();
        });
    }
}

bool BridgeServer::waiting(QLocalSocket* socket) const
{
    if (current_ && current_->socket == socket)
        return true;
    return std::any_of(queue_.cbegin(), queue_.cend(), [socket](const Pending& p) { return p.socket == socket; });
}

void BridgeServer::onReadable(QLocalSocket* socket)
{
    if (!buffers_.contains(socket))
        return;
    QByteArray& buffer = buffers_[socket];
    // One request of a connection at a time, and none while it leaves its
    // replies unread: every client takes its turn, and a flood waits with its sender.
    if (waiting(socket) || socket->bytesToWrite() > kMostUnreadReplyBytes)
        return;
    // What is there, up to one frame: asking for a frame's worth would reserve 64 MiB each time.
    const qint64 room = std::max<qint64>(0, devlink::kMaxFrameBytes + 8 - buffer.size());
    buffer += socket->read(std::min(socket->bytesAvailable(), room));
    bool queued = false;
    while (!queued) {
        bool tooLarge = false;
        std::optional<QByteArray> request = devlink::takeFrame(buffer, tooLarge);
        if (tooLarge) {
            forget(socket);
            socket->abort();  // nothing sensible can follow an oversized frame
            return;
        }
        if (!request)
            break;
        queue_.push_back({socket, std::move(*request)});
        queued = true;
    }
    if (queued)
        runNext();
}

// A connection closed gave up on its requests: one not yet begun is not
// carried out behind its back (a stopped send takes its file back, and must
// not find it written afterwards).
void BridgeServer::forget(QLocalSocket* socket)
{
    std::erase_if(queue_, [socket](const Pending& p) { return p.socket == socket || p.socket.isNull(); });
}

void BridgeServer::runNext()
{
    if (current_ || queue_.empty())
        return;
    current_ = std::move(queue_.front());
    queue_.pop_front();
    constexpr qint64 rate = devlink::kSlowestLinkBytesPerSecond;
    currentLimitMs_ = replyTimeoutMs_ + carriedBytes(current_->request) * 1000 / rate;
    {
        std::lock_guard lock(mutex_);
        job_ = current_->request;
    }
    wake_.notify_one();
    watchdog_.start();
}

void BridgeServer::work()
{
    while (true) {
        QByteArray request;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return quit_ || job_.has_value(); });
            if (quit_)
                return;
            request = std::move(*job_);
            job_.reset();
        }
        LibraryAnswer answer = requests_.handle(request);
        QMetaObject::invokeMethod(this, [this, answer = std::move(answer)] { onAnswered(answer); }, Qt::QueuedConnection);
    }
}

void BridgeServer::onAnswered(const LibraryAnswer& answer)
{
    watchdog_.stop();
    if (!current_)
        return;
    QPointer<QLocalSocket> socket = current_->socket;
    current_.reset();
    // A client that gave up meanwhile is told nothing.
    if (socket && socket->state() == QLocalSocket::ConnectedState) {
        if (answer.hangUp) {
            // No device: the link carries no negative result, a hang-up says it.
            forget(socket);
            socket->disconnectFromServer();
        } else {
            socket->write(devlink::frame(answer.reply));
        }
    }
    runNext();
    // The connection's next request, if it sent one meanwhile.
    if (socket && buffers_.contains(socket))
        QMetaObject::invokeMethod(this, [this, socket] {
            if (socket)
                onReadable(socket);
        }, Qt::QueuedConnection);
}

void BridgeServer::watch()
{
    const qint64 started = callStartedMs_;
    if (current_ && started >= 0 && steadyMs() - started > currentLimitMs_)
        giveUp();
}

// A library that does not come back from a call cannot be trusted with the
// next one, nor be taken back from its thread: the waiting client is told
// there was no answer, and the bridge ends so that a fresh one can be started.
void BridgeServer::giveUp()
{
    watchdog_.stop();
    if (current_ && current_->socket && current_->socket->state() == QLocalSocket::ConnectedState) {
        QLocalSocket* socket = current_->socket;
        socket->write(devlink::frame(failureReply(current_->request, devlink::kTimeout)));
        socket->flush();
        socket->waitForBytesWritten(500);
    }
    if (server_)
        server_->close();  // takes the socket file away
    scratch_.clear();
    scratch_.remove();
    const char* function = callFunction_;
    const QString message =
        QStringLiteral("pece-bridge: %1: %2 did not return within %3 ms; the bridge ends (start it again; if this "
                       "happens again, check the device and its cable)\n")
            .arg(libraryName_, QString::fromLatin1(function != nullptr ? function : "the library"))
            .arg(currentLimitMs_);
    std::fputs(message.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    std::fflush(stdout);
    // Not exit(): the worker is still inside the library, which must not be unloaded or torn down under it.
    std::_Exit(kHungExitStatus);
}

void BridgeServer::end()
{
    if (server_)
        server_->close();
    queue_.clear();
    if (current_) {
        scratch_.clear();
        scratch_.remove();
        std::fflush(stdout);
        std::_Exit(0);
    }
    stopWorker();
    scratch_.remove();
    QCoreApplication::quit();
}
