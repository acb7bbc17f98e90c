#pragma once
// The device link's wire format, shared by the program and the virtual device.
// A frame is a 32-bit little-endian length followed by that many bytes.
// Requests: opcode byte, then fields; replies: 32-bit result, then fields.
// Integers are little-endian; texts and blobs carry a 32-bit length.
#include <QByteArray>
#include <QString>

#include <optional>

namespace devlink {

inline constexpr quint32 kMaxFrameBytes = 64u * 1024u * 1024u;
// The slowest link the program waits for: a request is given its bytes' time
// at this rate, on top of the reply timeout, before its reply is overdue; once
// begun, a reply must keep up with this rate after the reply timeout's grace.
inline constexpr qint64 kSlowestLinkBytesPerSecond = 2000;

enum class Op : quint8 {
    GetVersion = 1,
    Dir = 2,
    Read = 3,
    Write = 4,
    Delete = 5,
    WriteSrf = 6,
    RtcSet = 7,
};

// Results the device library gives beyond 0 (success).
inline constexpr qint32 kNoDevice = -1;
// Not the device's: the file came across but the PC file could not be written.
inline constexpr qint32 kPcWriteFailed = -2;
// Not the device's either: the device hung up in the middle of a request.
inline constexpr qint32 kConnectionLost = -3;
// Nor these: a reply came, but it cannot be a reply to the request (a field
// beyond the frame, another request's shape, a value no device gives) ...
inline constexpr qint32 kReplyUnreadable = -4;
// ... or a listing that does not read whole (a NUL, a line of neither form,
// no free-space line, a name listed twice, a value out of range).
inline constexpr qint32 kListingUnreadable = -5;
// The user stopped the request before its reply was whole.
inline constexpr qint32 kStopped = -6;
inline constexpr qint32 kFailure = 1;
inline constexpr qint32 kTimeout = 1001;
inline constexpr qint32 kFull = 1005;
inline constexpr qint32 kDirectoryFull = 1006;
inline constexpr qint32 kBadName = 1007;

class Writer {
public:
    Writer& u8(quint8 v);
    Writer& i32(qint32 v);
    Writer& bytes(const QByteArray& v);
    // The frame: length prefix and body.
    QByteArray frame() const;
    const QByteArray& body() const { return body_; }

private:
    QByteArray body_;
};

// Reads fields in order; any read past the end marks the reader as failed.
class Reader {
public:
    explicit Reader(QByteArray body) : body_(std::move(body)) {}
    quint8 u8();
    qint32 i32();
    QByteArray bytes();
    bool ok() const { return ok_; }

private:
    bool take(qsizetype n);
    QByteArray body_;
    qsizetype pos_ = 0;
    bool ok_ = true;
};

// A body with its length in front.
QByteArray frame(const QByteArray& body);

// Takes one whole frame's body off the front of buffer when it holds one.
// nullopt: not yet complete; sets tooLarge for a length above kMaxFrameBytes.
std::optional<QByteArray> takeFrame(QByteArray& buffer, bool& tooLarge);

// Where the virtual device listens: a socket in the program's private runtime
// folder (common/paths), which these name for the device's side.
QString socketFolder();
QString socketPath();
// The folder exists, belongs to this user and nobody else may enter it.
bool socketFolderIsPrivate();
// Creates the folder (mode 0700) when missing; false when it is not private.
bool prepareSocketFolder();

}  // namespace devlink
