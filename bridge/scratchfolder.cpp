#include "scratchfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

ScratchFolder::ScratchFolder() : dir_(QDir::tempPath() + QStringLiteral("/pece-bridge-XXXXXX"))
{
    // QTemporaryDir makes it with mode 0700 already; said again so that it does not rest on that.
    if (dir_.isValid())
        QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

std::optional<QString> ScratchFolder::put(const QString& name, const QByteArray& content)
{
    const QString path = dir_.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
        return std::nullopt;
    const bool written = file.write(content) == content.size();
    file.close();
    if (!written || file.error() != QFile::NoError) {
        QFile::remove(path);
        return std::nullopt;
    }
    return path;
}

void ScratchFolder::clear()
{
    if (!dir_.isValid())
        return;
    QDir dir(dir_.path());
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // A link is removed as itself, never followed.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
}

void ScratchFolder::remove()
{
    if (dir_.isValid())
        dir_.remove();
}

std::optional<QByteArray> takeLibraryFile(const QString& path, qint64 limit)
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile() || info.size() > limit)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Read one byte beyond the limit: a file that grew since it was looked at is still too large.
    QByteArray content = file.read(limit + 1);
    if (file.error() != QFile::NoError || content.size() > limit)
        return std::nullopt;
    return content;
}
