#pragma once
// Small file helpers for tests.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

QByteArray readBytes(const QString& path);
void writeBytes(const QString& path, const QByteArray& bytes);
// The directory's path with the native separator at its end.
QString dirWithSeparator(const QTemporaryDir& dir);
// Every entry under a folder, hidden ones too, relative path → bytes (folders
// and links marked as such): to compare a folder before and after.
#include <QMap>
QMap<QString, QByteArray> folderContents(const QString& folder);
