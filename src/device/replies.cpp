#include "device/replies.h"

#include "device/devicestate.h"
#include "device/linkprotocol.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <optional>

namespace devlink {

namespace {

// A reply's fields are read in order and must end the body: a field beyond it
// or bytes after the last one make a reply of another shape.
bool readWhole(const Reader& r, qsizetype size, qsizetype used) { return r.ok() && used == size; }

// Results below 0 are the program's own (no device, stopped, …): from a device
// they would read as what did not happen, such as the user's stop.
bool isDevicesResult(qint32 result) { return result >= 0; }

}  // namespace

qint32 decodePlainReply(const QByteArray& reply)
{
    Reader r(reply);
    const qint32 result = r.i32();
    return readWhole(r, reply.size(), 4) && isDevicesResult(result) ? result : kReplyUnreadable;
}

qint32 decodeVersionReply(const QByteArray& reply, unsigned char* record)
{
    Reader r(reply);
    const qint32 result = r.i32();
    if (result != 0)
        return readWhole(r, reply.size(), 4) && isDevicesResult(result) ? result : kReplyUnreadable;
    const qint32 bios = r.i32();
    // Devices that do not say how many files they hold end their reply here;
    // those that say it may add the mark that changes with their files.
    const bool saysEntries = reply.size() >= 12;
    const bool saysChanges = reply.size() == 16;
    const qint32 entries = saysEntries ? r.i32() : 0;
    const qint32 changes = saysChanges ? r.i32() : 0;
    if (!readWhole(r, reply.size(), saysChanges ? 16 : saysEntries ? 12 : 8))
        return kReplyUnreadable;
    if (bios < 0 || bios > 0xFFFF || !isDeviceBiosVersion(bios >> 8, bios & 0xFF))
        return kReplyUnreadable;
    if (saysEntries && (entries < 1 || entries > kMostDeviceEntries))
        return kReplyUnreadable;
    qToLittleEndian(static_cast<quint16>(bios), record + 4);
    qToLittleEndian(static_cast<quint16>(entries), record + 8);
    qToLittleEndian(static_cast<quint32>(changes), record + 12);
    record[16] = saysChanges ? 1 : 0;
    return 0;
}

namespace {

// A reply of a result and one bytes field; after a failure the field may be
// left out or empty. nullopt: the reply has another shape.
std::optional<std::pair<qint32, QByteArray>> resultAndBytes(const QByteArray& reply)
{
    Reader r(reply);
    const qint32 result = r.i32();
    if (!isDevicesResult(result))
        return std::nullopt;
    if (result != 0 && readWhole(r, reply.size(), 4))
        return std::pair<qint32, QByteArray>(result, {});
    QByteArray bytes = r.bytes();
    if (!readWhole(r, reply.size(), 8 + bytes.size()) || (result != 0 && !bytes.isEmpty()))
        return std::nullopt;
    return std::pair<qint32, QByteArray>(result, std::move(bytes));
}

}  // namespace

qint32 decodeDirReply(const QByteArray& reply, unsigned char* buffer, int length)
{
    const auto read = resultAndBytes(reply);
    if (!read)
        return kReplyUnreadable;
    const QByteArray& text = read->second;
    // A NUL would end the text early, the lines after it unseen.
    if (read->first == 0 && text.contains('\0'))
        return kListingUnreadable;
    if (read->first == 0 && length > 0) {
        const qsizetype n = std::min<qsizetype>(text.size(), length - 1);
        std::memcpy(buffer, text.constData(), static_cast<size_t>(n));
        buffer[n] = 0;
    }
    return read->first;
}

qint32 decodeReadReply(const QByteArray& reply, QByteArray& content)
{
    auto read = resultAndBytes(reply);
    if (!read)
        return kReplyUnreadable;
    if (read->first == 0)
        content = std::move(read->second);
    return read->first;
}

}  // namespace devlink
