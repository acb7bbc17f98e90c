#include "support/librarydevice.h"

#include "common/paths.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

LibraryDevice::LibraryDevice()
    : deviceDir_(std::make_unique<EnvironmentValue>("TESTPECE_DIR", folders_.deviceFolder().toLocal8Bit()))
{
    QDir(folders_.deviceFolder()).mkpath(QStringLiteral("files"));
}

LibraryDevice::~LibraryDevice() = default;

QString LibraryDevice::library() { return QStringLiteral(TESTPECE_LIBRARY); }

QString LibraryDevice::partialLibrary() { return QStringLiteral(PARTIAL_PECE_LIBRARY); }

bool LibraryDevice::placeBridge()
{
    const QString beside = withTrailingSeparator(executableDir()) + QStringLiteral("pece-bridge");
    // An older link is removed first, since QFile::link does not replace an existing file.
    QFile::remove(beside);
    return QFile::link(QStringLiteral(PECE_BRIDGE_PATH), beside);
}

QStringList LibraryDevice::fileNames() const
{
    QStringList names;
    // A name in order counts only while its file still exists under files/, and blank lines are
    // skipped.
    for (const QByteArray& line : readAll(folder() + QStringLiteral("/order")).split('\n'))
        if (!line.isEmpty() && QFile::exists(folder() + QStringLiteral("/files/") + QString::fromLatin1(line)))
            names << QString::fromLatin1(line);
    return names;
}

QByteArray LibraryDevice::content(const QString& name) const
{
    const QString path = folder() + QStringLiteral("/files/") + name;
    return QFile::exists(path) ? readAll(path) : QByteArray("<absent>");
}

QByteArray LibraryDevice::started() const { return readAll(folder() + QStringLiteral("/started.srf")); }

QString LibraryDevice::clock() const { return QString::fromLatin1(readAll(folder() + QStringLiteral("/clock"))).trimmed(); }

int bridgeChildren()
{
    int count = 0;
    const QString self = QString::number(::getpid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // "PID (COMM) STATE PPID ...": the name may hold blanks, so read past its last ")".
        const QByteArray stat = readAll(QStringLiteral("/proc/%1/stat").arg(pid));
        // For "12 (pece bridge) S 34 ..." rest starts at "S", so rest[1] is the parent pid 34;
        // entries that are not processes, or that vanished, read empty and are skipped.
        const qsizetype open = stat.indexOf('('), close = stat.lastIndexOf(')');
        if (open < 0 || close < 0)
            continue;
        const QList<QByteArray> rest = stat.mid(close + 2).split(' ');
        if (stat.mid(open + 1, close - open - 1) == "pece-bridge" && rest.size() > 1 && rest[1] == self.toLatin1())
            ++count;
    }
    return count;
}
