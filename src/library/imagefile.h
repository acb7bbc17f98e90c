#pragma once
// Opening app files the way Windows finds them, and reading executable images
// through their first block.
#include "common/rawfile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Opens the file as named, or under the letter case it has on disk.
bool openOnDisk(RawFile& file, const QString& path);
// count bytes at offset; bytes beyond the end of the file read as zero.
QByteArray readPadded(RawFile& file, qint64 offset, qint64 count);

// An executable image read through its first block, where the header, the
// title and usually the icon lie: one read for the common case.
class ImageFile {
public:
    static constexpr qint64 kTitleBytes = 24;
    static constexpr qint64 kIconBytes = 256;

    explicit ImageFile(RawFile& file);
    // count bytes at offset; the view lives as long as the reader.
    QByteArrayView at(qint64 offset, qint64 count);
    quint16 titleOffset();
    quint16 iconOffset();

private:
    static constexpr qint64 kHeadBytes = 1024;
    RawFile& file_;
    QByteArray head_;
    QByteArray spill_;  // what lies beyond the first block
};
