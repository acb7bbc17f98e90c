#pragma once
// What the program makes of the device's replies. Each gives the device's
// result, or kReplyUnreadable for a reply of another shape than its request
// asks for (a field beyond the body, a field missing, bytes after the last
// one) or holding a value no device gives.
#include <QByteArray>

namespace devlink {

// The version record is 32 bytes: offset 0 its size, offset 4 the BIOS version
// (major in the high byte, minor in the low one), offset 8 the files the
// device's directory holds at most (0: it does not say), offset 12 the
// device's change mark and offset 16 a 1 when it gives one.
inline constexpr int kVersionRecordBytes = 32;

qint32 decodePlainReply(const QByteArray& reply);
// The BIOS version into the 32-byte version record (offset 4), and the
// directory's size (offset 8) and change mark (offset 12, said at 16) when
// the device gives them.
qint32 decodeVersionReply(const QByteArray& reply, unsigned char* record);
// The listing text, cut to length - 1 bytes and NUL-ended, into buffer;
// kListingUnreadable for a text with a NUL inside.
qint32 decodeDirReply(const QByteArray& reply, unsigned char* buffer, int length);
// The file's bytes into content when the result is 0.
qint32 decodeReadReply(const QByteArray& reply, QByteArray& content);

}  // namespace devlink
