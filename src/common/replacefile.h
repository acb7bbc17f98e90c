#pragma once
#include <QByteArray>
#include <QString>

// Writes the bytes as the file at path, appearing whole or not at all: a
// temporary file beside it, then a rename. No sync to the disk: a caller that
// writes many files syncs once at the end.
bool replaceFile(const QString& path, const QByteArray& bytes);
