#pragma once
#include <QByteArray>
#include <QString>

// Writes the bytes as the file at path, appearing whole or not at all: a
// temporary file beside it, written, flushed and closed with every error
// checked, then renamed over the target. A file that was there keeps its
// permissions. On failure the old file is as it was and no temporary file
// stays. Every file the program writes or replaces goes through here.
// No sync to the disk: a caller that writes many files syncs once at the end.
bool replaceFile(const QString& path, const QByteArray& bytes);
