#pragma once
// A device of the test's own on the link's socket: each request is answered
// by the test's script, which may say anything (a frame that is no reply, a
// reply that trickles, a hang-up). It serves on its own thread until it is
// destroyed, so the program under test may run in this process or in another.
#include "device/linkprotocol.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QThread>

#include <atomic>
#include <functional>
#include <future>
#include <memory>

struct ScriptedAnswer {
    QByteArray bytes;        // sent as they are: frame them with devlink::frame for a reply
    int pieceBytes = 0;      // > 0: sent in pieces of this many bytes ...
    int pieceDelayMs = 0;    // ... each this much after the one before
    bool hangUp = false;     // the connection is closed once bytes are sent
    bool silent = false;     // nothing is sent; the connection stays open
};

// A request's opcode and body, as the device got them.
struct ScriptedRequest {
    devlink::Op op = devlink::Op::GetVersion;
    QByteArray body;
};

using DeviceScript = std::function<ScriptedAnswer(const ScriptedRequest& request)>;

class ScriptedDevice {
public:
    // Listens at once on the link's socket (the caller points XDG_RUNTIME_DIR
    // at a private folder, as EmulatorProcess does).
    explicit ScriptedDevice(DeviceScript script);
    ~ScriptedDevice();
    ScriptedDevice(const ScriptedDevice&) = delete;
    ScriptedDevice& operator=(const ScriptedDevice&) = delete;

    bool listening() const { return listening_; }
    // The opcodes of the requests served so far, in order.
    QList<devlink::Op> requests() const;

private:
    void serve();

    DeviceScript script_;
    std::atomic<bool> stop_{false};
    bool listening_ = false;
    std::promise<bool> ready_;
    mutable QMutex guard_;
    QList<devlink::Op> requests_;
    // A QThread rather than a plain one: the server's sockets want one.
    std::unique_ptr<QThread> thread_;
};

// Replies as a well-behaved device gives them, for scripts to build on.
namespace scripted {

QByteArray plain(qint32 result);
QByteArray version(qint32 bios, qint32 entries = 96);
QByteArray listing(const QByteArray& text, qint32 result = 0);
QByteArray content(const QByteArray& bytes, qint32 result = 0);
// The name a Read, Write or Delete request names.
QByteArray requestName(const ScriptedRequest& request);

// A small device in a script: its files (name → content) in order, listed
// with the free space given. Answers every request as the virtual device
// would (a Write keeps the file, a Delete removes it), unless the script's
// own answer comes first.
struct Files {
    QList<std::pair<QByteArray, QByteArray>> files;
    int freeSectors = 100;
    // The listing text for these files.
    QByteArray text() const;
    ScriptedAnswer answer(const ScriptedRequest& request);
};

}  // namespace scripted
