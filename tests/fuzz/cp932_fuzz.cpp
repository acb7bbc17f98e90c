// CP932 text: decoding agrees with the system converter and is stable through
// an encode, and cutting never leaves half a character.
#include "common/cp932.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = bytesOf(data, size);
    const QString text = cp932::decode(bytes);
#ifndef _WIN32
    require(text == cp932::detail::decodeWithConverter(bytes.constData(), bytes.size()),
            "the lookup tables decode as the converter does");
#endif
    QString stable = text;
    stable.replace(QChar(0xFFFD), u'?');  // what has no CP932 form is written as "?"
    const QByteArray encoded = cp932::encode(text);
    require(cp932::decode(encoded) == stable, "decode(encode(decode(x))) == decode(x)");
    for (qsizetype limit : {qsizetype(0), qsizetype(1), qsizetype(24), qsizetype(255), bytes.size() / 2}) {
        const QByteArray cut = cp932::truncate(encoded, limit);
        require(cut.size() <= limit && encoded.startsWith(cut), "a cut is a prefix within the limit");
        require(cp932::truncatedSize(encoded, limit) == cut.size(), "the cut size agrees with the cut");
        require(cp932::decode(cut) == cp932::decode(encoded).left(cp932::decode(cut).size()),
                "a cut ends on a character boundary");
    }
    return 0;
}
