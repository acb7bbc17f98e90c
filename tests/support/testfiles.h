#pragma once
// Small file helpers for tests.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

QByteArray readBytes(const QString& path);
void writeBytes(const QString& path, const QByteArray& bytes);
// The directory's path with the native separator at its end.
QString dirWithSeparator(const QTemporaryDir& dir);
