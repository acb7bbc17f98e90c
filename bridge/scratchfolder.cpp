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
    const QString folder = dir_.path() + u'/';
    const QStringList names =
        QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        // A file or a link goes as itself (a link is never followed); what
        // cannot go so is a folder the library made.
        if (!QFile::remove(folder + name))
            QDir(folder + name).removeRecursively();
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
    // One byte beyond what it held when looked at: a file that is still
    // growing is not a whole file.
    const qint64 size = file.size();
    QByteArray content = file.read(size + 1);
    if (file.error() != QFile::NoError || content.size() != size)
        return std::nullopt;
    return content;
}
