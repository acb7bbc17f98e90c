/*
 * Checks whether a chosen file is an app file or an archive. For an archive, it lists the
 * contents, picks the app file to install and unpacks the whole archive into a folder named after
 * it under the base directory. The unpacking goes into a QTemporaryDir inside the base directory,
 * which is then renamed to the app folder or, when that folder exists, merged into it by moveInto.
 * For an unpacked image, writeInfoFile writes an INI file beside it whose README key comes from
 * findReadme.
 */
#include "favorites/appintake.h"

#include "common/ini.h"
#include "common/paths.h"
#include "common/search.h"
#include "library/appfiles.h"
#include "library/appreader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Moves what was unpacked into the app folder: folders merge, files replace
// files. A link or a file where a folder should be stops it (false).
bool moveInto(const fs::path& from, const fs::path& to)
{
    // One error_code serves every call; each filesystem call overwrites it, so it is checked
    // straight after the rename it guards.
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(from, error)) {
        const fs::path target = to / entry.path().filename();
        // symlink_status does not follow a link, so a link at the target reads as a link, never as
        // the folder it points to.
        const fs::file_status there = fs::symlink_status(target, error);
        // A link to a folder counts as a file here and is renamed, not descended into.
        const bool folder = entry.is_directory(error) && !entry.is_symlink(error);
        if (folder && fs::exists(there)) {
            // Only a real folder on both sides is merged, by recursion; anything else already
            // there stops the whole move.
            if (!fs::is_directory(there) || !moveInto(entry.path(), target))
                return false;
            continue;
        }
        // A file cannot replace a folder, so this stops the move before rename is tried.
        if (!folder && fs::is_directory(there))
            return false;
        fs::rename(entry.path(), target, error);
        if (error)
            return false;
    }
    // With no entries, error still holds what opening the source gave, so an unreadable source
    // yields false.
    return !error;
}

// Paths for std::filesystem go through encodeFileName, then toStdString's UTF-8.
fs::path nativePath(const QString& path) { return fs::path(encodeFileName(path).toStdString()); }

}  // namespace

QString intakeFilter()
{
    return QStringLiteral("P/ECEアプリ(*.LZH;*.ZIP;*.EXE;*.MKI;*.PFS;*.PEX)|*.LZH;*.ZIP;*.EXE;*.MKI;*.PFS;*.PEX|"
                          "アプリ格納書庫ファイル(*.LZH;*.ZIP;*.EXE)|*.LZH;*.ZIP;*.EXE|"
                          "MOKUREN情報ファイル(*.MKI)|*.MKI|P/ECE File set(*.PFS)|*.PFS|"
                          "P/ECE実行イメージファイル(*.PEX)|*.PEX");
}

IntakeKind intakeKindOf(const QString& path)
{
    // Anything installFileKindOf recognises counts as an app file before the archive extensions
    // are compared.
    if (installFileKindOf(path) != InstallFileKind::Other)
        return IntakeKind::AppFile;
    const QString kind = extensionOf(path).toUpper();
    if (kind == QLatin1String("LZH") || kind == QLatin1String("ZIP") || kind == QLatin1String("EXE"))
        return IntakeKind::Archive;
    return IntakeKind::Other;
}

QString appFolderFor(const QString& archivePath, const QString& baseDir)
{
    // E.g. game.lzh with base /apps gives /apps, then game, then kSep.
    return withTrailingSeparator(baseDir) + withoutExtension(fileNameOf(archivePath)) + kSep;
}

ArchiveCheck checkArchive(const QString& path, ArchiveFormat format, const QString& baseDir, const UnpackLimits& limits,
                          const std::function<void(const QString&)>& onEntry)
{
    // The folder is set before listing, so every return carries it, even kNoArchive.
    ArchiveCheck check{kNoAppFile, appFolderFor(path, baseDir), {}};
    std::optional<ArchiveListing> listing = archives::list(path, format);
    if (!listing) {
        check.result = kNoArchive;
        return check;
    }
    // The first pattern with any match wins, so an MKI anywhere in the archive beats a PEX.
    for (const char* pattern : {"*.MKI", "*.PFS", "*.PEX"}) {
        if (std::optional<QString> found = archives::findFirst(*listing, QString::fromLatin1(pattern))) {
            check.result = *found;
            break;
        }
    }
    if (check.result == kNoAppFile)
        return check;

    // Unpacked beside the app folder first (a hidden folder the library walk skips).
    QDir().mkpath(baseDir);
    // Staged inside the base directory so the later rename into the app folder stays on one
    // volume.
    QTemporaryDir staging(withTrailingSeparator(baseDir) + QStringLiteral(".mokuren-unpack-XXXXXX"));
    if (!staging.isValid()) {
        check.unpack = {UnpackError::WriteFailed, baseDir};
        return check;
    }
    check.unpack = archives::unpackInto(path, format, staging.path(), limits, onEntry);
    // On failure the staging folder and whatever was unpacked are removed when staging goes out of
    // scope.
    if (!check.unpack.ok())
        return check;
    // Widens the staging folder's owner-only permissions, since it may become the app folder
    // itself.
    QFile::setPermissions(staging.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                              QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    const QString folder = withoutTrailingSeparator(check.appFolder);
    std::error_code error;
    // A link at the app folder counts as existing but not a folder, so it ends in file_exists.
    const fs::file_status there = fs::symlink_status(nativePath(folder), error);
    if (!fs::exists(there)) {
        fs::rename(nativePath(staging.path()), nativePath(folder), error);
        // Auto-removal is turned off only after a successful rename; otherwise the staging folder
        // is deleted on return.
        if (!error)
            staging.setAutoRemove(false);
    } else if (!fs::is_directory(there) || !moveInto(nativePath(staging.path()), nativePath(folder))) {
        error = std::make_error_code(std::errc::file_exists);
    }
    if (error)
        check.unpack = {UnpackError::WriteFailed, folder};
    return check;
}

QString findReadme(const QString& pexPath)
{
    const QStringList parts = splitPath(pexPath);
    const QString dir = parts[0];
    // E.g. /apps/game/GAME.PEX gives dir /apps/game and name GAME, so GAME.txt is tried after the
    // three readme names.
    const QString name = withoutExtension(parts[1]);
    const QStringList candidates{QStringLiteral("readme.txt"), QStringLiteral("readme.html"), QStringLiteral("readme.htm"),
                                 name + QStringLiteral(".txt"), name + QStringLiteral(".html"), name + QStringLiteral(".htm"),
                                 QStringLiteral("*.txt"),      QStringLiteral("*.html"),      QStringLiteral("*.htm")};
    for (const QString& candidate : candidates) {
        const QString found = searchFile(dir, candidate);
        // The first candidate found wins, from fixed names to wildcards.
        if (!found.isEmpty())
            return relativePath(found, dir);
    }
    return {};
}

QString writeInfoFile(const QString& pexPath)
{
    // E.g. /apps/game/GAME.PEX gives /apps/game/GAME.mki beside it.
    const QString info = withoutExtension(pexPath) + QStringLiteral(".mki");
    const std::optional<ImageTitle> image = AppReader::readImageTitle(pexPath);
    const QString install = QStringLiteral("INSTALL");
    const QString files = QStringLiteral("FILES");
    // An empty title or readme leaves its key out.
    writeIni(install, QStringLiteral("TITLE"), image ? image->title : QString(), info);
    writeIni(install, QStringLiteral("README"), findReadme(pexPath), info);
    writeIni(files, QStringLiteral("N"), QStringLiteral("1"), info);
    // The image's file name only, lower-cased: GAME.PEX is written as game.pex.
    writeIni(files, QStringLiteral("PEX"), fileNameOf(pexPath).toLower(), info);
    return info;
}
