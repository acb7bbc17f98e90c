/*
 * Opens app files under their on-disk letter case and reads images through a cached first block. A
 * read inside that block is a view of it. Any other read goes to the file, zero-padded, into one
 * spill buffer that the next such read replaces.
 */
#include "library/imagefile.h"

#include "common/search.h"

namespace {

quint16 word(QByteArrayView bytes, int at)
{
    // Little-endian: the bytes 0x34 then 0x12 give 0x1234.
    return static_cast<quint16>(static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

}  // namespace

bool openOnDisk(RawFile& file, const QString& path)
{
    if (file.open(path))
        return true;
    QString real = resolveCase(path);
    return !real.isEmpty() && real != path && file.open(real);
}

QByteArray readPadded(RawFile& file, qint64 offset, qint64 count)
{
    QByteArray bytes = file.readAt(offset, count);
    if (bytes.size() < count)
        bytes.append(QByteArray(count - bytes.size(), '\0'));
    return bytes;
}

ImageFile::ImageFile(RawFile& file) : file_(file), head_(file.readAt(0, kHeadBytes)) {}

QByteArrayView ImageFile::at(qint64 offset, qint64 count)
{
    if (offset + count <= head_.size())
        return QByteArrayView(head_).sliced(offset, count);
    spill_ = readPadded(file_, offset, count);
    return spill_;
}

quint16 ImageFile::titleOffset() { return word(at(0, 8), 4); }

quint16 ImageFile::iconOffset() { return word(at(0, 8), 6); }
