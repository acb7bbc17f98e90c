#pragma once
// Where a device answers the link: the private folder and its socket. Shared by
// every program that plays the device (pece-emu, pece-bridge), so that they
// keep the same rules and refuse to start beside one another.
#include <QString>

class QLocalServer;
class QObject;

namespace linkplace {

// Whether a device may answer here: the link's folder is private (made when
// missing) and no other device answers in it. False with a reason when not.
bool isFree(QString* error);
// Listens at the link's place with a server owned by parent; nullptr with a
// reason when it cannot. A socket left by a device that was killed is removed.
QLocalServer* listen(QObject* parent, QString* error);

}  // namespace linkplace
