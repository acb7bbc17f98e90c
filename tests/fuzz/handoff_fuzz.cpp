// The window's reading of what another start hands it: what it takes is
// exactly a list of absolute paths as the writer writes it, a refusal stays a
// refusal however much more comes, and the writer's messages read back whole.
#include "common/handoff.h"
#include "fuzzsupport.h"

namespace {

bool plainPath(const QString& path)
{
    if (path.isEmpty() || !path.isValidUtf16() || path.toUtf8().size() > kHandOffMaxPathBytes)
        return false;
#ifndef _WIN32
    if (!path.startsWith(u'/'))
        return false;
#endif
    for (QChar c : path)
        if (c.category() == QChar::Other_Control)
            return false;
    return true;
}

// The reading of the bytes as they came, and of a first part of them.
void checkReading(const QByteArray& bytes, qsizetype cut)
{
    const HandOff read = readHandOff(bytes);
    if (read.state != HandOff::State::Whole)
        require(read.files.isEmpty(), "only a whole message hands files");
    if (read.state == HandOff::State::Whole) {
        require(read.files.size() <= kHandOffMaxFiles, "no more files than a message may hold");
        for (const QString& file : read.files)
            require(plainPath(file) && isHandOffPath(file), "a file taken is an absolute path without control characters");
        const std::optional<QByteArray> again = handOffMessage(read.files);
        require(again && *again == bytes, "what is taken is exactly the message written for its files");
    }
    if (read.state == HandOff::State::Partial)
        require(!bytes.contains("\n\n") && bytes.size() <= kHandOffMaxBytes, "an ended message is not awaited");

    const QByteArray first = bytes.left(cut);
    const HandOff early = readHandOff(first);
    if (early.state == HandOff::State::Refused)
        require(read.state == HandOff::State::Refused, "a refusal stays whatever comes after");
    if (early.state == HandOff::State::Whole && first.size() < bytes.size())
        require(read.state == HandOff::State::Refused, "nothing may follow a message");
    if (read.state == HandOff::State::Whole && first.size() < bytes.size())
        require(early.state == HandOff::State::Partial, "a message's first part is awaited");
}

// Files made of the bytes, split at 0x01, some made absolute: what the writer
// writes reads back as the same list.
void checkWriting(const QByteArray& bytes, qsizetype cut)
{
    QStringList files;
    for (const QByteArray& part : bytes.split('\x01')) {
        QString file = QString::fromUtf8(part);
        if (!part.isEmpty() && (part[0] & 1))
            file.prepend(u'/');
        files << file;
    }
    const std::optional<QByteArray> message = handOffMessage(files);
    if (!message) {
        bool unwritable = files.size() > kHandOffMaxFiles;
        for (const QString& file : files)
            unwritable |= !isHandOffPath(file);
        qsizetype size = 1;
        for (const QString& file : files)
            size += file.toUtf8().size() + 1;
        require(unwritable || size > kHandOffMaxBytes, "only an unwritable list has no message");
        return;
    }
    const HandOff read = readHandOff(*message);
    require(read.state == HandOff::State::Whole && read.files == files, "a written message reads back as its files");
    if (cut < message->size())
        require(readHandOff(message->left(cut)).state == HandOff::State::Partial, "a message cut short is awaited");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes = bytesOf(data + 1, size - 1);
    const qsizetype cut = bytes.size() * data[0] / 255;
    checkReading(bytes, cut);
    checkWriting(bytes, cut);
    return 0;
}
