#include "intake/appintake.h"

#include "common/cp932.h"
#include "common/ini.h"
#include "favorites/favouritesstore.h"
#include "common/paths.h"
#include "common/search.h"
#include "library/appfiles.h"
#include "library/appreader.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Moves what was unpacked into the app folder: folders merge, files replace
// files. A link or a file where a folder should be stops it (false).
bool moveInto(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(from, error)) {
        const fs::path target = to / entry.path().filename();
        const fs::file_status there = fs::symlink_status(target, error);
        const bool folder = entry.is_directory(error) && !entry.is_symlink(error);
        if (folder && fs::exists(there)) {
            if (!fs::is_directory(there) || !moveInto(entry.path(), target))
                return false;
            continue;
        }
        if (!folder && fs::is_directory(there))
            return false;
        fs::rename(entry.path(), target, error);
        if (error)
            return false;
    }
    return !error;
}

// An app folder that is already there ends either as it was or fully updated:
// the updated folder is made beside it (a copy of the old one with the
// archive's files over it), then the two change places in two renames.
bool replaceFolder(const fs::path& folder, const fs::path& unpacked, const QString& baseDir)
{
    const QString base = withTrailingSeparator(baseDir);
    QTemporaryDir merged(base + QStringLiteral(".mokuren-merge-XXXXXX"));
    QTemporaryDir old(base + QStringLiteral(".mokuren-old-XXXXXX"));
    if (!merged.isValid() || !old.isValid())
        return false;
    std::error_code error;
    const fs::path next = nativePath(merged.path());
    fs::copy(folder, next, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (error || !moveInto(unpacked, next))
        return false;
    fs::permissions(next, fs::status(folder, error).permissions(), error);
    // The old folder moves aside into a hidden folder of its own, the new one
    // takes its name; should that fail, the old one goes back.
    const fs::path aside = nativePath(old.path()) / "app";
    fs::rename(folder, aside, error);
    if (error)
        return false;
    fs::rename(next, folder, error);
    if (error) {
        std::error_code back;
        fs::rename(aside, folder, back);
        return false;
    }
    merged.setAutoRemove(false);  // it is the app folder now
    return true;  // old goes with what it holds
}

// The files under staged whose namesakes under folder hold other contents.
QStringList changedFiles(const QString& staged, const QString& folder)
{
    QStringList changed;
    const QDir from(staged);
    QDirIterator it(staged, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = from.relativeFilePath(path);
        const QFileInfo old(withTrailingSeparator(folder) + relative);
        if (!old.exists() && !old.isSymLink())
            continue;
        QFile a(path);
        QFile b(old.filePath());
        const bool same = old.isFile() && !old.isSymLink() && a.size() == b.size() && a.open(QIODevice::ReadOnly) &&
                          b.open(QIODevice::ReadOnly) && a.readAll() == b.readAll();
        if (!same)
            changed << relative;
    }
    std::sort(changed.begin(), changed.end(), nameLess);
    return changed;
}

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
    if (installFileKindOf(path) != InstallFileKind::Other)
        return IntakeKind::AppFile;
    const QString kind = extensionOf(path).toUpper();
    if (kind == QLatin1String("LZH") || kind == QLatin1String("ZIP") || kind == QLatin1String("EXE"))
        return IntakeKind::Archive;
    return IntakeKind::Other;
}

QString appFolderFor(const QString& archivePath, const QString& baseDir)
{
    return withTrailingSeparator(baseDir) + withoutExtension(fileNameOf(archivePath)) + kSep;
}

IntakeExamination examineIntake(const QString& path)
{
    IntakeExamination seen;
    seen.kind = intakeKindOf(path);
    if (seen.kind != IntakeKind::Archive)
        return seen;
    const QString extension = extensionOf(path).toUpper();
    const auto want = [&](ArchiveFormat format, const char* own) {
        const bool reads = archives::readsFormat(format);
        if (extension == QLatin1String(own) && !reads)
            seen.missingReader = format;
        else if ((extension == QLatin1String(own) || extension == QLatin1String("EXE")) && reads)
            seen.formats << format;
    };
    // A self-extractor is tried as LZH first, then as ZIP.
    want(ArchiveFormat::Lzh, "LZH");
    want(ArchiveFormat::Zip, "ZIP");
    return seen;
}

bool makesAppFolder(const QString& archivePath)
{
    const QString name = withoutExtension(fileNameOf(archivePath));
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..");
}

ArchiveCheck checkArchive(const QString& path, ArchiveFormat format, const QString& baseDir, const UnpackLimits& limits,
                          Progress& progress, bool holdUpdate)
{
    ArchiveCheck check;
    check.appFolder = appFolderFor(path, baseDir);
    if (!makesAppFolder(path)) {
        check.found = ArchiveCheck::Found::NoFolder;
        return check;
    }
    std::optional<ArchiveListing> listing = archives::list(path, format, limits.maxEntries);
    if (!listing) {
        // Methods the reader does not even take for LZH (-lz5-, -pm2-) are told as such.
        if (std::optional<QString> method = format == ArchiveFormat::Lzh ? archives::unreadableLzhMethod(path)
                                                                          : std::nullopt) {
            check.found = ArchiveCheck::Found::UnreadableMethod;
            check.unpack = {UnpackError::UnsupportedMethod, *method};
        }
        return check;
    }
    if (listing->tooMany) {
        // Too large to look into: refused as too large to unpack.
        check.found = ArchiveCheck::Found::AppFile;
        check.unpack = {UnpackError::TooManyEntries, path};
        return check;
    }
    check.found = ArchiveCheck::Found::NoAppFile;
    for (const char* pattern : {"*.MKI", "*.PFS", "*.PEX"}) {
        if (std::optional<QString> found = archives::findFirst(*listing, QString::fromLatin1(pattern))) {
            check.found = ArchiveCheck::Found::AppFile;
            check.appFile = *found;
            break;
        }
    }
    if (check.found != ArchiveCheck::Found::AppFile)
        return check;

    // Unpacked beside the app folder first (a hidden folder the library walk skips).
    QDir().mkpath(baseDir);
    check.held = std::make_shared<QTemporaryDir>(withTrailingSeparator(baseDir) + QStringLiteral(".mokuren-unpack-XXXXXX"));
    if (!check.held->isValid()) {
        const QString why = check.held->errorString();
        check.held.reset();
        check.unpack = {UnpackError::WriteFailed, baseDir, why};
        return check;
    }
    check.unpack = archives::unpackInto(path, format, check.held->path(), limits, progress,
                                        static_cast<qint64>(listing->entries.size()));
    if (!check.unpack.ok()) {
        check.held.reset();
        return check;
    }
    QFile::setPermissions(check.held->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                  QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    check.updated = QFileInfo::exists(withoutTrailingSeparator(check.appFolder)) ||
                    QFileInfo(withoutTrailingSeparator(check.appFolder)).isSymLink();
    if (holdUpdate && check.updated) {
        check.wouldReplace = changedFiles(check.held->path(), check.appFolder);
        return check;
    }
    placeHeld(check, baseDir);
    return check;
}

void placeHeld(ArchiveCheck& check, const QString& baseDir)
{
    if (!check.held)
        return;
    const QString folder = withoutTrailingSeparator(check.appFolder);
    const QString staged = check.held->path();
    std::error_code error;
    const fs::file_status there = fs::symlink_status(nativePath(folder), error);
    if (!fs::exists(there)) {
        fs::rename(nativePath(staged), nativePath(folder), error);
        if (!error)
            check.held->setAutoRemove(false);
    } else if (!fs::is_directory(there) || !replaceFolder(nativePath(folder), nativePath(staged), baseDir)) {
        error = std::make_error_code(std::errc::file_exists);
    }
    check.held.reset();
    if (error)
        check.unpack = {UnpackError::WriteFailed, folder, QString::fromLocal8Bit(error.message().c_str())};
}

QString findReadme(const QString& pexPath)
{
    const QStringList parts = splitPath(pexPath);
    const QString dir = parts[0];
    const QString name = withoutExtension(parts[1]);
    const QStringList candidates{QStringLiteral("readme.txt"), QStringLiteral("readme.html"), QStringLiteral("readme.htm"),
                                 name + QStringLiteral(".txt"), name + QStringLiteral(".html"), name + QStringLiteral(".htm"),
                                 QStringLiteral("*.txt"),      QStringLiteral("*.html"),      QStringLiteral("*.htm")};
    for (const QString& candidate : candidates) {
        const QString found = searchFile(dir, candidate);
        if (!found.isEmpty())
            return relativePath(found, dir);
    }
    return {};
}

std::optional<QString> writeInfoFile(const QString& pexPath)
{
    const QString info = withoutExtension(pexPath) + QStringLiteral(".mki");
    const std::optional<ImageTitle> image = AppReader::readImageTitle(pexPath);
    const QString install = QStringLiteral("INSTALL");
    const QString files = QStringLiteral("FILES");
    // An empty title or readme leaves its key out.
    // A damaged title may hold characters CP932 has no form for: they are left out.
    QString title;
    for (const QChar c : image ? image->title : QString())
        if (cp932::holds(QString(c)))
            title += c;
    const bool written = IniEdit(info)
                             .set(install, QStringLiteral("TITLE"), title)
                             .set(install, QStringLiteral("README"), findReadme(pexPath))
                             .set(files, QStringLiteral("N"), QStringLiteral("1"))
                             .set(files, QStringLiteral("PEX"), fileNameOf(pexPath).toLower())
                             .commit();
    if (!written)
        return std::nullopt;
    return info;
}

namespace {

using Status = IntakeOutcome::Status;

// Step 2: the archive unpacked into its app folder, an image given an info file.
void unpackApp(const QString& path, const IntakeExamination& seen, const IntakeSetup& setup, IntakeOutcome& outcome)
{
    outcome.fromArchive = true;
    ArchiveCheck check;
    check.appFolder = appFolderFor(path, setup.baseDir);
    outcome.appFolder = check.appFolder;
    if (!makesAppFolder(path)) {
        outcome.status = Status::NoAppFolder;  // refused before anything is read or made
        return;
    }
    if (!cp932::holds(check.appFolder)) {
        outcome.status = Status::NotStorable;  // refused before anything is unpacked
        return;
    }
    const auto unpack = [&](Progress& progress) {
        for (const ArchiveFormat format : seen.formats) {
            check = checkArchive(path, format, setup.baseDir, setup.limits, progress, true);
            if (check.found != ArchiveCheck::Found::NoArchive)
                break;
        }
    };
    if (setup.runLong)
        setup.runLong(unpack);
    else
        unpack(unwatched());
    outcome.unpack = check.unpack;
    if (check.found == ArchiveCheck::Found::NoArchive) {
        outcome.status = Status::NotAnArchive;
        return;
    }
    if (check.found == ArchiveCheck::Found::UnreadableMethod) {
        outcome.status = Status::UnpackFailed;
        return;
    }
    if (check.found == ArchiveCheck::Found::NoAppFile) {
        outcome.status = Status::NoAppInArchive;
        return;
    }
    if (!check.unpack.ok()) {
        outcome.status = Status::UnpackFailed;
        return;
    }
    if (check.held) {
        // The app's folder is there, perhaps with the user's own changes:
        // files that would change are named first.
        if (!check.wouldReplace.isEmpty() && setup.confirmReplace &&
            !setup.confirmReplace(check.appFolder, check.wouldReplace)) {
            outcome.status = Status::UpdateDeclined;
            return;
        }
        placeHeld(check, setup.baseDir);
        if (!check.unpack.ok()) {
            outcome.unpack = check.unpack;
            outcome.status = Status::UnpackFailed;
            return;
        }
    }
    outcome.updated = check.updated;
    const QString unpacked = check.appFolder + nativeSeparators(check.appFile);
    outcome.installFile = unpacked;
    // A shipped info file or list is filed as it came; an image gets an info file.
    if (installFileKindOf(unpacked) == InstallFileKind::Image) {
        const std::optional<QString> info = writeInfoFile(unpacked);
        outcome.installFile = info.value_or(withoutExtension(unpacked) + QStringLiteral(".mki"));
        if (!info)
            outcome.status = Status::InfoFileNotWritten;
    }
}

// Step 3: the app filed into the favourite the user chooses.
void fileApp(FavouritesStore& favourites, const IntakeSetup& setup, IntakeOutcome& outcome)
{
    // Never stored with a "?" for a character: refused before the question.
    if (!cp932::holds(outcome.installFile)) {
        outcome.status = Status::NotStorable;
        return;
    }
    if (setup.isFiled && setup.isFiled(AppReader::appKeyOf(outcome.installFile))) {
        outcome.status = Status::AlreadyFiled;
        return;
    }
    const std::optional<QString> chosen = setup.chooseFavourite ? setup.chooseFavourite(outcome.installFile) : std::nullopt;
    if (!chosen || chosen->isEmpty()) {
        outcome.status = Status::NotChosen;
        return;
    }
    outcome.favourite = *chosen;
    if (!favourites.holds(*chosen)) {
        outcome.status = Status::FavouriteGone;
        return;
    }
    outcome.status = favourites.addApp(*chosen, outcome.installFile) ? Status::Filed : Status::FavouriteNotWritten;
}

}  // namespace

IntakeOutcome takeInApp(const QString& path, FavouritesStore& favourites, const IntakeSetup& setup)
{
    IntakeOutcome outcome;
    const IntakeExamination seen = examineIntake(path);
    outcome.installFile = path;
    // A pipe or a device under an app's name is no app: opening it would wait for ever.
    const QFileInfo info(path);
    if (seen.kind == IntakeKind::Other || (info.exists() && !info.isFile())) {
        outcome.status = Status::NotAnApp;
        return outcome;
    }
    if (seen.missingReader) {
        outcome.status = Status::NoArchiveReader;
        outcome.missingReader = seen.missingReader;
        return outcome;
    }
    if (seen.kind == IntakeKind::Archive) {
        unpackApp(path, seen, setup, outcome);
        if (outcome.status != Status::Filed)
            return outcome;
    }
    fileApp(favourites, setup, outcome);
    return outcome;
}
