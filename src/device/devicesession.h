#pragma once
// The seam between the program and a device: one session is one connection,
// opened, used for requests and closed. The virtual device's local socket is
// one kind of session (LocalSocketSession); a bridge to a real device is
// another class behind the same calls. A kind of session comes with its
// factory and, when it can tell, a watch on where its device comes and goes.
//
// Results are the device library's numbers: 0 done, -1 no device, -3 the
// device hung up, -6 stopped by the user, 1001 no answer in time, 1..1000 a
// plain failure, and the device's own errors above 1000 (1005 file system
// full, 1006 directory full, 1007 bad name). The link turns them into
// DeviceResult; nothing above the link sees them.
//
// A session is used on the thread that made it, by one caller at a time. Its
// stop check is called there too; what the check reads is set from another
// thread (a viewer's キャンセル), so it must be safe to read from any.
#include <QByteArray>

#include <functional>
#include <optional>
#include <memory>

// How long a session waits to connect and for each reply by default.
inline constexpr int kDefaultReplyTimeoutMs = 3000;

// What the device says about itself in answer to the version request.
struct VersionRecord {
    quint16 bios = 0;        // major in the high byte, minor in the low one
    quint16 entryLimit = 0;  // the files its directory holds at most; 0: it does not say
    // A number the device changes whenever its files change; its value means
    // nothing else. Absent when the device does not keep one.
    std::optional<quint32> changeMark;
};

class DeviceSession {
public:
    virtual ~DeviceSession() = default;

    // 0 once a device answers the connection; -1 when none does.
    virtual int open() = 0;
    // Ends the connection; a session closes itself when destroyed, too.
    virtual void close() = 0;
    // Asked often while the session waits (at least every 100 ms or so), from
    // the session's thread: once it says true, the connection or request in
    // hand is given up (the connection closed) and its result is -6, within a
    // second. A session that cannot be cut short may leave this as it is.
    virtual void setStopCheck(std::function<bool()> /*stopped*/) {}
    // Told now and then, from the session's thread, how far the request in
    // hand has gone and how much of its reply has come, in bytes (toReceive 0
    // until the reply's length is known). A session that cannot tell may leave
    // this as it is.
    struct Traffic {
        qint64 sent = 0;
        qint64 toSend = 0;
        qint64 received = 0;
        qint64 toReceive = 0;
    };
    virtual void setTrafficWatch(std::function<void(const Traffic&)> /*heard*/) {}

    virtual int version(VersionRecord& record) = 0;
    // The listing text, at most length - 1 bytes of it: a device cuts what does
    // not fit.
    virtual int listing(QByteArray& text, int length) = 0;
    // Names are single-byte (CP932) texts, as the device stores them.
    // expectedBytes: the size the listing gave the file, -1 when not known; a
    // reply that large is given its time on a slow link.
    virtual int read(const QByteArray& name, QByteArray& content, qint64 expectedBytes) = 0;
    virtual int write(const QByteArray& name, const QByteArray& content) = 0;
    virtual int remove(const QByteArray& name) = 0;
    // Loads a program image into the device and starts it.
    virtual int start(const QByteArray& image) = 0;
    virtual int setClock(int year, int month, int day, int hour, int minute, int second) = 0;
};

// Makes a session that waits up to replyTimeoutMs for the connection and each reply.
using DeviceSessionFactory = std::function<std::unique_ptr<DeviceSession>(int replyTimeoutMs)>;

class QObject;
// Watches where a kind of device appears and disappears, calling stirred (on
// the calling thread) whenever one may have come or gone. Returns the watch,
// made a child of parent; a kind that cannot tell returns null.
using PlugWatch = std::function<QObject*(QObject* parent, std::function<void()> stirred)>;
