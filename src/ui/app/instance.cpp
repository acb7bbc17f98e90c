#include "ui/app/instance.h"

#include "common/handoff.h"
#include "common/paths.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <memory>

namespace {

// A start sends its message at once; a connection that brings nothing whole
// in this time is not waited on.
constexpr int kReadTimeoutMs = 10000;
constexpr int kMostConnections = 32;

}  // namespace

QString instanceSocketPath() { return runtimeFolder() + QStringLiteral("/window.sock"); }

QString instanceLockPath() { return runtimeFolder() + QStringLiteral("/window.lock"); }

HandOver handToRunningWindow(const QStringList& files, int timeoutMs)
{
    const std::optional<QByteArray> message = handOffMessage(files);
    if (!message || !runtimeFolderIsPrivate())
        return HandOver::NoWindow;
    QLocalSocket socket;
    socket.connectToServer(instanceSocketPath());
    if (!socket.waitForConnected(timeoutMs))
        return HandOver::NoWindow;
    socket.write(*message);
    // A window that refuses may close before all is written: its answer still counts.
    socket.waitForBytesWritten(timeoutMs);
    QByteArray answer = socket.readAll();
    while (!answer.contains('\n') && socket.waitForReadyRead(timeoutMs))
        answer += socket.readAll();
    if (answer.startsWith(kHandOffTaken))
        return HandOver::Taken;
    if (answer.startsWith(kHandOffRefused))
        return HandOver::Refused;
    // Closed without a word: the window ended meanwhile. Still open: it is busy.
    return socket.state() == QLocalSocket::ConnectedState ? HandOver::Unanswered : HandOver::NoWindow;
}

InstanceServer::InstanceServer(QObject* parent) : QObject(parent), server_(new QLocalServer(this))
{
    // No socket options: with them the socket is made aside and renamed into
    // place, over a running window's; the private folder keeps others out.
    connect(server_, &QLocalServer::newConnection, this, &InstanceServer::takeConnection);
}

InstanceServer::~InstanceServer() = default;

InstanceServer::Claim InstanceServer::claim()
{
    if (lock_ && lock_->isLocked())
        return Claim::Taken;
    // Only in a folder of the user's own: nobody else may hold the session's window.
    if (!makePrivateFolder(runtimeFolder()) || !runtimeFolderIsPrivate())
        return Claim::Unavailable;
    if (!lock_) {
        // Only a plain file is a lock: a pipe or a link put there would hold
        // every start reading it. The name is the program's own, in its private folder.
        const QFileInfo there(instanceLockPath());
        if (there.isSymLink() || (there.exists() && !there.isFile() && !there.isDir()))
            QFile::remove(instanceLockPath());
        lock_ = std::make_unique<QLockFile>(instanceLockPath());
        // A window keeps its lock file locked for as long as it runs, so no age
        // takes it away; one whose process has ended is freed at once, and one
        // left without a readable holder after this long.
        lock_->setStaleLockTime(std::chrono::seconds(2));
    }
    if (lock_->tryLock(std::chrono::milliseconds::zero()))
        return Claim::Taken;
    return lock_->error() == QLockFile::LockFailedError ? Claim::Held : Claim::Unavailable;
}

bool InstanceServer::listen()
{
    // Only in a folder of the user's own: nobody else may hand files in.
    if (!makePrivateFolder(runtimeFolder()) || !runtimeFolderIsPrivate())
        return false;
    // Only the lock's holder serves: a window that holds it but is too busy to
    // answer keeps its socket, never replaced by a start that waited in vain.
    if (claim() != Claim::Taken)
        return false;
    const QString path = instanceSocketPath();
    // Someone answers there: another window serves. Nobody: a socket left behind.
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(500))
        return false;
    QLocalServer::removeServer(path);
    return server_->listen(path);
}

void InstanceServer::takeConnection()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // A start sends its one short message at once: more connections at
        // once than this are nobody's starts, and holding them all would run
        // the window out of files. The oldest goes, so a new start gets through.
        open_.removeAll(nullptr);
        if (open_.size() >= kMostConnections) {
            QLocalSocket* oldest = open_.takeFirst();
            oldest->abort();
            oldest->deleteLater();
        }
        open_.append(socket);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(kReadTimeoutMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        // Freed with the connection, whichever of the two goes first.
        auto received = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, received] { readFrom(socket, *received); });
    }
}

void InstanceServer::readFrom(QLocalSocket* socket, QByteArray& received)
{
    received += socket->readAll();
    const HandOff read = readHandOff(received);
    if (read.state == HandOff::State::Partial)
        return;
    // One message a connection: its answer, and the connection closes.
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    const bool taken = read.state == HandOff::State::Whole;
    socket->write(taken ? kHandOffTaken : kHandOffRefused);
    socket->disconnectFromServer();
    // Told once this handler has returned: the window may ask about the files,
    // and the sender, answered, hangs up and frees this connection meanwhile.
    if (taken)
        QMetaObject::invokeMethod(
            this, [this, files = read.files] { emit filesHanded(files); }, Qt::QueuedConnection);
    else
        QMetaObject::invokeMethod(this, &InstanceServer::handOffRefused, Qt::QueuedConnection);
}

Joined joinSession(InstanceServer& server, const QStringList& files, int waitMs)
{
    // A start without files is a window of its own, as a second window is.
    const bool handable = !files.isEmpty() && handOffMessage(files).has_value();
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        // A window that runs takes them; one that listens without the lock too.
        if (handable) {
            switch (handToRunningWindow(files)) {
            case HandOver::Taken: return Joined::HandedOver;
            case HandOver::Refused: return Joined::Refused;
            case HandOver::Unanswered: return Joined::Unanswered;
            case HandOver::NoWindow: break;
            }
        }
        const InstanceServer::Claim claim = server.claim();
        // The holder of the lock starts listening before it reads its settings;
        // until then it is waited for. Never more than that: a window of its own.
        if (claim != InstanceServer::Claim::Held || !handable || deadline.hasExpired()) {
            server.listen();
            return Joined::Window;
        }
        QThread::msleep(50);
    }
}
