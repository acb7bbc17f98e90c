#pragma once
// Reading apps from their install files: info files (.MKI), file-set lists
// (.PFS) and executable images (.PEX).
#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

// The app key of an install file (its executable image's path without the
// extension); empty for a file of any other kind. Only the install file is read.
QString getKey(const QString& FN);

// Reads an install file of any kind into a fresh CurSoft and registers it.
void LoadSoft(const QString& path);
// Each fills CurSoft, registers its icon and record under its key and returns
// true; false, with nothing registered, when the file describes no app.
bool LoadInfoSoft(const QString& path);
bool LoadPfsSoft(const QString& path);
bool LoadPexSoft(const QString& path);

// CurSoft's title and key from the image; false when the image is not found.
bool ReadPexTitle(const QString& path);
// The image's icon, or a fallback icon, into Picture1 and ImageList1 under CurSoft's key.
void ReadPexIcon(const QString& path);

// dir, the separator and a path written by an app's author with either separator.
QString JoinAppPath(const QString& dir, const QString& relative);
// The directory part of a path: everything before its last separator.
QString DirOf(const QString& path);

// The lines of a file-set list; CR LF, LF or CR end a line, blank lines are no files.
QStringList ReadPfsLines(const QString& path);
// The executable's line: the last whose extension is "PEX" (case ignored).
std::optional<QString> PfsExecutableLine(const QStringList& lines);

// count bytes at offset; bytes beyond the end of the file (or of a missing
// file) read as zero.
QByteArray ReadFileBytes(const QString& path, qint64 offset, qint64 count);
// A 256-byte icon block as a 32 x 32 grey picture.
QImage DecodeIconBlock(QByteArrayView block);
// An image file as a 32 x 32 icon: larger pictures cut to their top-left
// corner, smaller ones on white. Null when the file cannot be read.
QImage LoadIconPicture(const QString& path);
