// The program's reading of device replies: a reply of another shape is
// unreadable, never a timeout nor a success, and the listing never runs past
// the caller's buffer.
#include "device/linkprotocol.h"
#include "device/replies.h"
#include "fuzzsupport.h"

#include <QtEndian>

#include <array>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int length = data[0] * 17;  // 0 .. 4335 bytes of buffer
    const QByteArray reply = bytesOf(data + 1, size - 1);
    const bool cutResult = reply.size() < 4;

    const qint32 plain = devlink::decodePlainReply(reply);
    require(cutResult ? plain == devlink::kReplyUnreadable
                      : (reply.size() == 4 && qFromLittleEndian<qint32>(reply.constData()) >= 0) ==
                            (plain != devlink::kReplyUnreadable),
            "a plain reply is its result alone, one a device gives");
    // The program's own results never come from a device.
    for (const qint32 decoded : {plain, devlink::decodeVersionReply(reply, std::array<unsigned char, 32>{}.data())})
        require(decoded >= 0 || decoded == devlink::kReplyUnreadable, "no result of the program's own from a device");

    unsigned char record[32] = {};
    const qint32 version = devlink::decodeVersionReply(reply, record);
    require(reply.size() >= 8 || version != 0, "a version reply without the version is no version");
    if (version == 0) {
        const int bios = record[4] | (record[5] << 8);
        require((bios >> 8) <= 9 && (bios & 0xFF) <= 99, "a version read is a version devices have");
    }

    // Exactly the caller's bytes: the sanitizer sees any write beyond them.
    auto buffer = std::make_unique<unsigned char[]>(static_cast<size_t>(std::max(length, 1)));
    const qint32 listed = devlink::decodeDirReply(reply, buffer.get(), length);
    if (listed == 0 && length > 0) {
        bool ended = false;
        for (int i = 0; i < length && !ended; ++i)
            ended = buffer[i] == 0;
        require(ended, "the listing is NUL-ended within the buffer");
    }

    require(listed != 0 || reply.indexOf('\0', 8) < 0 || reply.size() <= 8, "a listing with a NUL is not read");

    QByteArray content("untouched");
    const qint32 read = devlink::decodeReadReply(reply, content);
    require(read == 0 || content == "untouched", "a failed read hands over no bytes");
    return 0;
}
