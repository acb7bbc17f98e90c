#pragma once
// Small file helpers for tests.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

QByteArray ReadBytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);
// The directory's path with the native separator at its end.
QString DirWithSep(const QTemporaryDir& dir);
