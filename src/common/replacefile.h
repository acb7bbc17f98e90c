#pragma once
#include <QByteArray>
#include <QString>

// Writes the bytes as the file at path, appearing whole or not at all: a
// temporary file beside it, written, flushed and closed with every error
// checked, then renamed over the target. A file that was there keeps its
// permissions. A path that is a symbolic link keeps the link: the file it
// points to is replaced (the temporary file beside that one). On failure the
// old file is as it was, no temporary file stays, and why (when given) gets
// the system's reason. Every file the program writes or replaces goes
// through here.
// No sync to the disk: a caller that writes many files syncs once at the end.
bool replaceFile(const QString& path, const QByteArray& bytes, QString* why = nullptr);
// Puts what was written on the disk that holds folder, all files at once.
void syncFolder(const QString& folder);
// The same, but the directory entry at path itself is replaced: a link there
// becomes the new file and what it pointed to is never touched. For files the
// program makes from outside bytes (a device's files, a backup's), where a
// link is nothing the user chose for that name.
bool replaceEntry(const QString& path, const QByteArray& bytes, QString* why = nullptr);

// The file a write to path changes: path itself, or where its chain of links ends.
QString writtenPath(const QString& path);
