#include "common/handoff.h"

#include <QByteArrayView>
#include <QStringDecoder>

namespace {

enum class Absolute { No, Maybe, Yes };

bool isSlash(QChar c)
{
#ifdef _WIN32
    return c == u'/' || c == u'\\';
#else
    return c == u'/';
#endif
}

// Whether the text is an absolute path (Yes), or could still become one as
// more of it comes (Maybe). Windows: "C:/..." or "//server/...".
Absolute absoluteness(QStringView text)
{
    if (text.isEmpty())
        return Absolute::Maybe;
#ifdef _WIN32
    if (isSlash(text[0])) {
        if (text.size() == 1)
            return Absolute::Maybe;
        return isSlash(text[1]) ? Absolute::Yes : Absolute::No;
    }
    if (text[0].unicode() >= 128 || !text[0].isLetter())
        return Absolute::No;
    if (text.size() == 1)
        return Absolute::Maybe;
    if (text[1] != u':')
        return Absolute::No;
    if (text.size() == 2)
        return Absolute::Maybe;
    return isSlash(text[2]) ? Absolute::Yes : Absolute::No;
#else
    return isSlash(text[0]) ? Absolute::Yes : Absolute::No;
#endif
}

bool hasControl(QStringView text)
{
    for (QChar c : text)
        if (c.category() == QChar::Other_Control)
            return true;
    return false;
}

// A line's text, when it is (complete) or can still become (not complete) a
// path a message may carry.
std::optional<QString> pathText(QByteArrayView bytes, bool complete)
{
    if (bytes.size() > kHandOffMaxPathBytes)
        return std::nullopt;
    // Noise is refused at its first control byte, before any decoding.
    for (char b : bytes)
        if (static_cast<unsigned char>(b) < 0x20 || b == 0x7F)
            return std::nullopt;
    // Strict UTF-8: a byte order mark stays a character (and is no path's
    // start); a line cut in a character is an error only once it is complete.
    QStringDecoder::Flags flags = QStringDecoder::Flag::ConvertInitialBom;
    if (complete)
        flags |= QStringDecoder::Flag::Stateless;
    QStringDecoder decoder(QStringDecoder::Utf8, flags);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError() || hasControl(text))
        return std::nullopt;
    const Absolute absolute = absoluteness(text);
    if (absolute == Absolute::No || (complete && absolute != Absolute::Yes))
        return std::nullopt;
    return text;
}

HandOff refused()
{
    HandOff read;
    read.state = HandOff::State::Refused;
    return read;
}

}  // namespace

bool isHandOffPath(const QString& path)
{
    // Also what UTF-8 cannot carry as it is (half a surrogate pair).
    const std::optional<QString> back = pathText(path.toUtf8(), true);
    return back && *back == path;
}

std::optional<QByteArray> handOffMessage(const QStringList& files)
{
    if (files.size() > kHandOffMaxFiles)
        return std::nullopt;
    QByteArray message;
    for (const QString& file : files) {
        if (!isHandOffPath(file))
            return std::nullopt;
        message += file.toUtf8() + '\n';
    }
    message += '\n';
    if (message.size() > kHandOffMaxBytes)
        return std::nullopt;
    return message;
}

HandOff readHandOff(const QByteArray& received)
{
    if (received.size() > kHandOffMaxBytes)
        return refused();
    const QByteArrayView bytes(received);
    HandOff read;
    qsizetype start = 0;
    for (qsizetype end = bytes.indexOf('\n', start); end >= 0; end = bytes.indexOf('\n', start)) {
        if (end == start) {
            // The empty line ends the message; a sender of ours writes nothing after it.
            if (end + 1 != bytes.size())
                return refused();
            read.state = HandOff::State::Whole;
            return read;
        }
        if (read.files.size() == kHandOffMaxFiles)
            return refused();
        const std::optional<QString> path = pathText(bytes.sliced(start, end - start), true);
        if (!path)
            return refused();
        read.files << *path;
        start = end + 1;
    }
    if (!pathText(bytes.sliced(start), false))
        return refused();
    return HandOff{};
}
