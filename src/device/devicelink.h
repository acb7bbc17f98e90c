#pragma once
// The device link as the program uses it: each operation opens its own
// session, does its work and closes it again, and says how it went as a
// DeviceResult.
//
// Threads: a DeviceLink holds only its reply timeout and how it makes
// sessions; every call makes its session on the calling thread and ends it
// before returning. One link may therefore be copied and used from any thread,
// also from several at once. A link made by stoppingWhen also holds the
// Progress it watches, which must outlive it.
#include "device/deviceresult.h"
#include "device/devicesession.h"
#include "device/devicestate.h"

#include <QString>

#include <functional>
#include <memory>

class BridgeStarter;
class Progress;
class QDateTime;

class DeviceLink {
public:
    // Sessions come from sessions; by default the virtual device's local socket.
    explicit DeviceLink(int replyTimeoutMs = kDefaultReplyTimeoutMs, DeviceSessionFactory sessions = {});

    int replyTimeoutMs() const { return replyTimeoutMs_; }

    // A copy whose requests end once progress is asked to stop, also in the
    // middle of one (its connection closed, within a second): the result is
    // then Stopped, and a request made after the stop is Stopped at once.
    // What a request cut short did on the device is not known.
    DeviceLink stoppingWhen(const Progress& progress) const;
    // A copy that stops as stoppingWhen's does and, while it carries a file,
    // tells progress how far the file has come (its current item's part).
    DeviceLink reportingTo(Progress& progress) const;
    // A copy that no stop cuts short: for what must still be done after one
    // (taking back what a stopped send left, reading what the device holds now).
    DeviceLink unstopped() const;
    // A copy whose sessions, when no device answers, have starter start
    // pece-bridge and connect once more.
    DeviceLink startingBridge(std::shared_ptr<BridgeStarter> starter) const;

    // NoDevice when no device answers; version is filled in any case.
    DeviceResult biosVersion(BiosVersion& version) const;
    // The device's files and free space, the whole listing however long;
    // listing is left alone on failure.
    DeviceResult listFiles(DeviceListing& listing) const;
    // Copies a device file into the folder under the same name. A name that
    // would leave the folder ("..", a separator) is refused with a failure;
    // PcWriteFailed when the PC file could not be written (a full disk): pcWhy,
    // when given, then gets the system's reason.
    // listedSize, when known (0 or more), is the size the device listed: content
    // of another size is an answer that cannot be read, and no PC file is written.
    DeviceResult readFile(const QString& deviceName, const QString& folder, QString* pcWhy = nullptr,
                          qint64 listedSize = -1) const;
    // Sends a PC file under its file name in lower case.
    DeviceResult writeFile(const QString& pcPath) const;
    DeviceResult deleteFile(const QString& deviceName) const;
    // Loads a device program image and starts it.
    DeviceResult runProgram(const QString& pcPath) const;
    DeviceResult setClock(const QDateTime& time) const;

private:
    enum class Carries { Nothing, Out, In };
    template <typename F>
    DeviceResult bracket(F operation, bool fileAsked = false, Carries carries = Carries::Nothing) const;

    int replyTimeoutMs_;
    DeviceSessionFactory sessions_;
    std::function<bool()> stopped_;  // empty: never stopped
    std::function<void(double)> carried_;  // how far a file has come, 0 to 1; empty: nobody asks
};
