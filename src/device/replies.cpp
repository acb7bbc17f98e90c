#include "device/replies.h"

#include "device/linkprotocol.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace devlink {

qint32 decodePlainReply(const QByteArray& reply)
{
    Reader r(reply);
    qint32 result = r.i32();
    return r.ok() ? result : kTimeout;
}

qint32 decodeVersionReply(const QByteArray& reply, unsigned char* record)
{
    Reader r(reply);
    qint32 result = r.i32();
    qint32 bios = r.i32();
    if (!r.ok())
        return kTimeout;
    qToLittleEndian(static_cast<quint16>(bios), record + 4);
    // Devices that do not say how many files they hold end their reply here.
    const qint32 entries = reply.size() >= 12 ? r.i32() : 0;
    qToLittleEndian(static_cast<quint16>(std::clamp(entries, 0, 0xFFFF)), record + 8);
    return result;
}

qint32 decodeDirReply(const QByteArray& reply, unsigned char* buffer, int length)
{
    Reader r(reply);
    qint32 result = r.i32();
    QByteArray text = r.bytes();
    if (!r.ok() && !(result != 0 && text.isEmpty()))
        return kTimeout;  // not an empty device
    if (result == 0 && length > 0) {
        qsizetype n = std::min<qsizetype>(text.size(), length - 1);
        std::memcpy(buffer, text.constData(), static_cast<size_t>(n));
        buffer[n] = 0;
    }
    return result;
}

qint32 decodeReadReply(const QByteArray& reply, QByteArray& content)
{
    Reader r(reply);
    qint32 result = r.i32();
    QByteArray bytes = r.bytes();
    if (result != 0)
        return r.ok() || bytes.isEmpty() ? result : kTimeout;
    if (!r.ok())
        return kTimeout;
    content = std::move(bytes);
    return 0;
}

}  // namespace devlink
