#pragma once
// The pieces of an app's files: paths written by its author, file-set lists,
// icon blocks and pictures.
#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

// What an install file is, by its extension read upper-cased.
enum class InstallFileKind { InfoFile, FileSetList, Image, Other };
InstallFileKind installFileKindOf(const QString& path);

// dir, the separator and a path written by an app's author with either separator.
QString joinAppPath(const QString& dir, const QString& relative);
// The directory part of a path: everything before its last separator.
QString dirOf(const QString& path);

// The lines of a file-set list; CR LF, LF or CR end a line, blank lines are no files.
QStringList readFileSetLines(const QString& path);
// The executable's line: the last whose extension is "PEX" (case ignored).
std::optional<QString> fileSetExecutableLine(const QStringList& lines);

// count bytes at offset; bytes beyond the end of the file (or of a missing
// file) read as zero. The file is found without regard to case.
QByteArray readFileBytes(const QString& path, qint64 offset, qint64 count);
// A 256-byte icon block as a 32 x 32 grey picture.
QImage decodeIconBlock(QByteArrayView block);
// An image file as a 32 x 32 icon: larger pictures cut to their top-left
// corner, smaller ones on white. Null when the file cannot be read.
QImage loadIconPicture(const QString& path);
