/*
 * Guards the one socket where a device answers the link. isFree requires the private folder and
 * finds no live server there. listen runs that check before clearing a stale socket and listening.
 */
#include "linkplace.h"

#include "device/linkprotocol.h"

#include <QLocalServer>
#include <QLocalSocket>

namespace linkplace {

bool isFree(QString* error)
{
    if (!devlink::prepareSocketFolder()) {
        *error = QStringLiteral("%1 is not a private folder of this user (it must be a folder of mode 0700 owned by "
                                "you); remove it or correct its mode")
                     .arg(devlink::socketFolder());
        return false;
    }
    QLocalSocket probe;
    probe.connectToServer(devlink::socketPath());
    if (probe.waitForConnected(500)) {
        *error = QStringLiteral("a device already answers at %1; stop it first").arg(devlink::socketPath());
        return false;
    }
    return true;
}

QLocalServer* listen(QObject* parent, QString* error)
{
    if (!isFree(error))
        return nullptr;
    const QString path = devlink::socketPath();
    // This runs only after isFree found no server answering, so it clears a dead device's socket
    // file, not a live one's.
    QLocalServer::removeServer(path);  // left behind by a device that was killed
    auto* server = new QLocalServer(parent);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        *error = QStringLiteral("cannot listen at %1: %2").arg(path, server->errorString());
        // Deleted here so that a server which failed to listen is not left as a child of parent.
        delete server;
        return nullptr;
    }
    return server;
}

}  // namespace linkplace
