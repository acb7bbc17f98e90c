#include "support/testfiles.h"

#include "common/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

QString dirWithSeparator(const QTemporaryDir& dir) { return withTrailingSeparator(QDir::toNativeSeparators(dir.path())); }
