#include "support/testfiles.h"

#include "common/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

QString DirWithSep(const QTemporaryDir& dir) { return AddSep(QDir::toNativeSeparators(dir.path())); }
