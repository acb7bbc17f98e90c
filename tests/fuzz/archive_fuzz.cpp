// The intake's archive examination: whatever the bytes, as an LZH, a ZIP or
// a self-extracting EXE, nothing is written outside the base directory, and
// what lands inside is ordinary files and folders.
#include "favorites/appintake.h"
#include "fuzzsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const QString names[] = {QStringLiteral("app.lzh"), QStringLiteral("app.zip"), QStringLiteral("app.exe")};
    const QString& name = names[data[0] % 3];
    const ArchiveFormat format = data[0] & 4 ? ArchiveFormat::Zip : ArchiveFormat::Lzh;
    const QString input = scratchFile(name, bytesOf(data + 1, size - 1));
    const QString base = scratchFolder() + QStringLiteral("/base");

    const ArchiveCheck check = checkArchive(input, format, base, UnpackLimits{200, 8 << 20});
    require(check.appFolder.startsWith(base + QStringLiteral("/")), "the app folder lies in the base directory");

    // Beside the base directory: only the input itself (and the other inputs' names).
    const QStringList beside = QDir(scratchFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString& entry : beside)
        require(entry == QLatin1String("base") || entry.startsWith(QLatin1String("app.")), "nothing is written beside the base directory");
    // Most inputs are refused before anything is made: no folder to walk.
    const bool made = QFileInfo::exists(base);
    if (made) {
        QDirIterator it(base, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo found(it.next());
            require(!found.isSymLink() && (found.isFile() || found.isDir()), "only ordinary files and folders are made");
            require(!found.fileName().startsWith(QLatin1String(".mokuren-unpack-")), "no unpacking folder is left behind");
        }
    }
    if (!check.unpack.ok() || check.result == kNoArchive || check.result == kNoAppFile)
        require(!QFileInfo::exists(check.appFolder), "a refused archive leaves no app folder");
    if (made)
        QDir(base).removeRecursively();
    return 0;
}
