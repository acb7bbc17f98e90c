#pragma once
// The device link as the program uses it: each operation opens its own
// connection, does its work and closes it again. Results as the device library
// gives them: 0 success, -1 no device, 1..1000 a plain failure, above 1000 a
// device error.
//
// Threads: a DeviceLink holds only its reply timeout; every call makes its
// connection on the calling thread and ends it before returning. One link may
// therefore be copied and used from any thread, also from several at once.
#include "device/devicestate.h"
#include "device/ism.h"

#include <QString>

class QDateTime;

class DeviceLink {
public:
    explicit DeviceLink(int replyTimeoutMs = kDefaultReplyTimeoutMs) : replyTimeoutMs_(replyTimeoutMs) {}

    int replyTimeoutMs() const { return replyTimeoutMs_; }

    // -1 when no device answers; version is filled in any case.
    int biosVersion(BiosVersion& version) const;
    // The device's files and free space, the whole listing however long;
    // listing is left alone on failure.
    int listFiles(DeviceListing& listing) const;
    // Copies a device file into the folder under the same name. A name that
    // would leave the folder ("..", a separator) is refused with a failure;
    // -2 when the PC file could not be written (a full disk): pcWhy, when
    // given, then gets the system's reason.
    int readFile(const QString& deviceName, const QString& folder, QString* pcWhy = nullptr) const;
    // Sends a PC file under its file name in lower case.
    int writeFile(const QString& pcPath) const;
    int deleteFile(const QString& deviceName) const;
    // Loads a device program image and starts it.
    int runProgram(const QString& pcPath) const;
    int setClock(const QDateTime& time) const;

private:
    template <typename F>
    int bracket(F operation) const;

    int replyTimeoutMs_;
};

// A result that ends a run of device operations: the device is gone or does
// not answer, so the files after it cannot fare better.
inline bool endsRun(int result) { return result == -1 || result == -3 || result == 1001; }

// The text shown for a device result above 1000 (empty for unknown ones).
QString deviceErrorText(int result);
// What to tell the user about any result but 0: the device's own error text,
// "not connected", or a failed transfer with its number.
QString deviceResultText(int result);
