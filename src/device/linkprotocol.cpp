/*
 * Encodes and decodes the device link's messages. Writer appends bytes, little-endian 32-bit
 * integers and length-prefixed byte strings to a body, and frame puts the body's length in front
 * as 4 little-endian bytes. Reader takes the same fields back and turns ok_ false for good once a
 * field runs past the body. takeFrame cuts one whole frame at a time off a receive buffer.
 */
#include "device/linkprotocol.h"

#include "common/paths.h"

#include <QtEndian>


namespace devlink {

Writer& Writer::u8(quint8 v)
{
    body_.append(static_cast<char>(v));
    return *this;
}

Writer& Writer::i32(qint32 v)
{
    char raw[4];
    qToLittleEndian(v, raw);
    body_.append(raw, 4);
    return *this;
}

Writer& Writer::bytes(const QByteArray& v)
{
    // The length goes first: "ab" becomes 02 00 00 00 'a' 'b'.
    i32(static_cast<qint32>(v.size()));
    body_.append(v);
    return *this;
}

QByteArray Writer::frame() const { return devlink::frame(body_); }

QByteArray frame(const QByteArray& body)
{
    char raw[4];
    // A 5-byte body gets the prefix 05 00 00 00.
    qToLittleEndian(static_cast<quint32>(body.size()), raw);
    return QByteArray(raw, 4) + body;
}

bool Reader::take(qsizetype n)
{
    // Failure sticks; a negative length from a corrupt field fails instead of reading backwards.
    if (!ok_ || n < 0 || body_.size() - pos_ < n) {
        ok_ = false;
        return false;
    }
    return true;
}

quint8 Reader::u8()
{
    if (!take(1))
        return 0;
    return static_cast<quint8>(body_[pos_++]);
}

qint32 Reader::i32()
{
    if (!take(4))
        return 0;
    qint32 v = qFromLittleEndian<qint32>(body_.constData() + pos_);
    pos_ += 4;
    return v;
}

QByteArray Reader::bytes()
{
    // When the length itself cannot be read, i32 returns 0 and take(0) still fails, because ok_ is
    // already false.
    qint32 n = i32();
    if (!take(n))
        return {};
    QByteArray v = body_.mid(pos_, n);
    pos_ += n;
    return v;
}

std::optional<QByteArray> takeFrame(QByteArray& buffer, bool& tooLarge)
{
    tooLarge = false;
    if (buffer.size() < 4)
        return std::nullopt;
    quint32 length = qFromLittleEndian<quint32>(buffer.constData());
    // An oversized length is refused at once rather than waiting for a buffer that would never
    // fill.
    if (length > kMaxFrameBytes) {
        tooLarge = true;
        return std::nullopt;
    }
    // Widened to 64 bits so that 4 plus a large length cannot wrap.
    if (static_cast<quint64>(buffer.size()) < 4ull + length)
        return std::nullopt;
    QByteArray body = buffer.mid(4, length);
    // Bytes after the frame stay in the buffer for the next call.
    buffer.remove(0, 4 + length);
    return body;
}

QString socketFolder() { return runtimeFolder(); }

QString socketPath() { return socketFolder() + QStringLiteral("/pece-emu.sock"); }

bool socketFolderIsPrivate() { return runtimeFolderIsPrivate(); }

bool prepareSocketFolder() { return prepareRuntimeFolder(); }

}  // namespace devlink
