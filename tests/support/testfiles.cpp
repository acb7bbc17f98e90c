/*
 * Reads and writes whole files for tests, and snapshots a folder tree as relative path to bytes so
 * a test can compare the tree before and after. A file that cannot be opened reads as an empty
 * array, and a failed write is silent. writeBytes creates any missing parent folders first.
 */
#include "support/testfiles.h"

#include "common/paths.h"

#include <QDir>
#include <QDirIterator>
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

QMap<QString, QByteArray> folderContents(const QString& folder)
{
    QMap<QString, QByteArray> contents;
    // Hidden and System let dotfiles and special entries appear, while NoDotAndDotDot keeps "."
    // and ".." out of the map.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(folder);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        const QString name = base.relativeFilePath(entry.filePath());
        // The link test comes before isDir because a link to a folder also reports isDir.
        if (entry.isSymLink())
            contents[name] = "<link to " + entry.symLinkTarget().toUtf8() + ">";
        else if (entry.isDir())
            contents[name] = "<folder>";
        else
            contents[name] = readBytes(entry.filePath());
    }
    return contents;
}
