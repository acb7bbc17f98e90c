#pragma once
// What the fuzz targets share: a check that stops the run with a message, and
// a private folder for inputs that must be files.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// Aborts the run (a finding) when the property does not hold.
void require(bool property, const char* what);

// A folder of this process's own, kept for the whole run.
const QString& scratchFolder();
// Writes the bytes as the named file in the scratch folder; its path.
QString scratchFile(const QString& name, const QByteArray& bytes);

inline QByteArray bytesOf(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}
