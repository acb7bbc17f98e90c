#include "ui/app/instance.h"

#include "common/paths.h"
#include "device/linkprotocol.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <memory>

namespace {

// A message: one full path a line, then an empty line. Paths are few; a
// message larger than this is not from us.
constexpr qint64 kMaxMessage = 1 << 20;
const QByteArray kTaken = QByteArrayLiteral("taken\n");

}  // namespace

QString instanceSocketPath() { return devlink::socketFolder() + QStringLiteral("/window.sock"); }

bool handToRunningWindow(const QStringList& files, int timeoutMs)
{
    if (!devlink::socketFolderIsPrivate())
        return false;
    QLocalSocket socket;
    socket.connectToServer(instanceSocketPath());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QByteArray message;
    for (const QString& file : files)
        message += file.toUtf8() + '\n';
    message += '\n';
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray answer;
    while (answer.size() < kTaken.size() && socket.waitForReadyRead(timeoutMs))
        answer += socket.readAll();
    return answer.startsWith(kTaken);
}

InstanceServer::InstanceServer(QObject* parent) : QObject(parent), server_(new QLocalServer(this))
{
    // No socket options: with them the socket is made aside and renamed into
    // place, over a running window's; the private folder keeps others out.
    connect(server_, &QLocalServer::newConnection, this, &InstanceServer::takeConnection);
}

InstanceServer::~InstanceServer() = default;

bool InstanceServer::listen()
{
    // Only in a folder of the user's own: nobody else may hand files in.
    if (!makePrivateFolder(devlink::socketFolder()) || !devlink::socketFolderIsPrivate())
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
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Freed with the connection, whichever of the two goes first.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            if (buffer->size() > kMaxMessage) {
                socket->abort();
                return;
            }
            if (!buffer->endsWith("\n\n") && *buffer != "\n")
                return;
            QStringList files;
            for (const QByteArray& line : buffer->split('\n'))
                if (!line.isEmpty())
                    files << QString::fromUtf8(line);
            buffer->clear();
            socket->write(kTaken);
            socket->flush();
            emit filesHanded(files);
        });
    }
}
