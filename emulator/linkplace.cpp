#include "linkplace.h"

#include "device/linkprotocol.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <memory>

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
    // Held for the process's life: two devices started at once must not both
    // find the place free, the later one then taking the earlier one's socket away.
    static std::unique_ptr<QLockFile> held;
    if (!held) {
        if (!devlink::prepareSocketFolder()) {
            isFree(error);  // says why the folder will not do
            return nullptr;
        }
        auto lock = std::make_unique<QLockFile>(devlink::socketFolder() + QStringLiteral("/device.lock"));
        lock->setStaleLockTime(0);  // only a holder that is gone gives the place up
        if (!lock->tryLock(0)) {
            *error = QStringLiteral("a device already answers at %1; stop it first").arg(devlink::socketPath());
            return nullptr;
        }
        held = std::move(lock);
    }
    if (!isFree(error))
        return nullptr;
    const QString path = devlink::socketPath();
    QLocalServer::removeServer(path);  // left behind by a device that was killed
    auto* server = new QLocalServer(parent);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        *error = QStringLiteral("cannot listen at %1: %2").arg(path, server->errorString());
        delete server;
        return nullptr;
    }
    return server;
}

}  // namespace linkplace
