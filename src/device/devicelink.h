#pragma once
// The device link as the program uses it: each operation opens the link, does
// its work and closes it again. Results as the device library gives them:
// 0 success, -1 no device, 1..1000 a plain failure, above 1000 a device error.
#include "device/devicestate.h"

#include <QString>
#include <QStringList>

class QDateTime;
class QWidget;

class DeviceLink {
public:
    // -1 when no device answers; version is filled in any case.
    int biosVersion(BiosVersion& version) const;
    // The device's files and free space; listing is left alone on failure.
    int listFiles(DeviceListing& listing) const;
    // Copies a device file into the folder under the same name. A name that
    // would leave the folder ("..", a separator) is refused with a failure.
    int readFile(const QString& deviceName, const QString& folder) const;
    // Sends a PC file under its file name in lower case.
    int writeFile(const QString& pcPath) const;
    int deleteFile(const QString& deviceName) const;
    // Loads a device program image and starts it.
    int runProgram(const QString& pcPath) const;
    int setClock(const QDateTime& time) const;
};

// Starting a program image that is on the device: a request naming it
// ("exec.dat") is sent, then the launcher (exec.srf, a PC file) is loaded.
struct DeviceRunRequest {
    bool requestWritten = true;  // false: the request could not be made on the PC; nothing was sent
    QString requestPath;         // where the request was (or would have been) written
    int result = 0;              // the device's result
};
DeviceRunRequest startOnDevice(const DeviceLink& link, const QString& deviceName, const QString& launcherPath);

// The text shown for a device result above 1000 (empty for unknown ones).
QString deviceErrorText(int result);
// What to tell the user about any result but 0: the device's own error text,
// "not connected", or a failed transfer with its number.
QString deviceResultText(int result);

// Sends each PC file, telling the user of each failure; stops once the device
// is gone or stopped answering. Whether every file arrived.
bool sendToDevice(const DeviceLink& link, const QStringList& paths, QWidget* owner);
