#pragma once
// Taking in a new app, one operation in three steps:
//   1. examine   what the file is: an app file, an archive (and which
//                formats to try), or neither;
//   2. unpack    an archive's app into its own folder under the base
//                directory, an info file written for a lone image;
//   3. file      into the favourite the user chooses.
// No window here: the operation asks its question and runs its long step
// through callbacks, and returns an outcome the caller tells the user about.
#include "common/archive.h"
#include "common/progress.h"

#include <QList>
#include <QString>

#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

class FavouritesStore;

// The open-file dialog's filter: every kind, archives, info files, lists, images.
QString intakeFilter();

enum class IntakeKind { Archive, AppFile, Other };
// By the extension, letter case ignored: LZH, ZIP, EXE; MKI, PFS, PEX.
IntakeKind intakeKindOf(const QString& path);

// Step 1. What the file is, and the formats to try it as, in order.
struct IntakeExamination {
    IntakeKind kind = IntakeKind::Other;
    QList<ArchiveFormat> formats;                 // for an archive this build reads
    std::optional<ArchiveFormat> missingReader;   // an .LZH or .ZIP this build cannot read
};
IntakeExamination examineIntake(const QString& path);

// The base directory, the archive's name without extension and a separator,
// wherever the archive lies.
QString appFolderFor(const QString& archivePath, const QString& baseDir);
// Whether that folder lies inside the base directory: a name without its
// extension that is empty, "." or ".." makes no folder of its own (".zip",
// "..zip", "...zip").
bool makesAppFolder(const QString& archivePath);

struct ArchiveCheck {
    // NoFolder: the archive's name makes no folder inside the base directory;
    // nothing was looked at or written.
    // An archive with more entries than the limits allow counts as AppFile
    // with unpack TooManyEntries: it is not looked into.
    // UnreadableMethod: an LZH packed with a method this build cannot unpack;
    // unpack names it.
    enum class Found { NoArchive, NoAppFile, AppFile, NoFolder, UnreadableMethod } found = Found::NoArchive;
    QString appFile;      // the app file's path inside the archive ("/" between folders)
    QString appFolder;    // where the archive was (or would have been) unpacked
    UnpackResult unpack;  // how the unpacking went, when there was one
    bool updated = false;  // the app folder was there before: its files were updated
    // Held back (holdUpdate): the unpacked app, not yet in its folder, and the
    // folder's files it would replace with other contents ("/" between folders).
    std::shared_ptr<QTemporaryDir> held;
    QStringList wouldReplace;
};

// Examines the archive as the format; when it holds an app file ("*.MKI",
// "*.PFS", "*.PEX", in that order) unpacks it whole into its app folder. The
// unpacking goes to a hidden folder first: a failure leaves nothing behind,
// and only a whole archive reaches the app folder. onEntry hears each entry.
// With holdUpdate, an app folder that is already there is left alone: the
// unpacked app is held in check.held, for placeHeld once the user agrees.
ArchiveCheck checkArchive(const QString& path, ArchiveFormat format, const QString& baseDir,
                          const UnpackLimits& limits = {}, Progress& progress = unwatched(), bool holdUpdate = false);
// Puts a held app in its folder (the folder's other files stay); sets check.unpack.
void placeHeld(ArchiveCheck& check, const QString& baseDir);

// The readme of the image at pexPath: the first of readme.txt, readme.html,
// readme.htm, <name>.txt, <name>.html, <name>.htm, *.txt, *.html, *.htm found
// in its folder or below (depth first), relative to that folder; or empty.
QString findReadme(const QString& pexPath);

// Writes the info file beside an unpacked image (title, readme, N=1, the
// image's name in lower case); its path, or nullopt when it could not be written.
std::optional<QString> writeInfoFile(const QString& pexPath);

struct IntakeOutcome {
    enum class Status {
        Filed,                // filed into favourite
        NotAnApp,             // neither an archive nor an app file
        NoArchiveReader,      // see missingReader
        NotAnArchive,
        NoAppInArchive,
        NoAppFolder,          // the archive's name makes no folder inside the base directory
        UnpackFailed,         // see unpack
        InfoFileNotWritten,   // the info file beside an unpacked image: infoFile
        NotStorable,          // the app's path has characters the settings file cannot hold: see installFile or appFolder
        AlreadyFiled,         // the library already holds the app (updated: its folder was updated)
        UpdateDeclined,       // the app folder is there and the user kept its files: nothing changed
        NotChosen,            // no favourite was chosen: nothing filed
        FavouriteNotWritten,  // the settings file did not take the entry
        FavouriteGone,        // the favourite chosen was removed meanwhile (another window): nothing filed
    } status = Status::Filed;
    bool fromArchive = false;
    std::optional<ArchiveFormat> missingReader;
    QString appFolder;    // where an archive was (or would have been) unpacked
    QString installFile;  // the file filed, or that would have been
    QString favourite;
    UnpackResult unpack;
    bool updated = false;  // an app folder that was there took the archive's files
};

struct IntakeSetup {
    QString baseDir;
    UnpackLimits limits;
    // Whether the library already holds an app with this key.
    std::function<bool(const QString& key)> isFiled;
    // Asks for the favourite to file the app of this install file into;
    // nullopt or empty files nothing.
    std::function<std::optional<QString>(const QString& installFile)> chooseFavourite;
    // Asked, before an app folder that is there is updated, with the folder and
    // its files that would get other contents; false leaves the folder as it
    // was. Not set: the folder is updated.
    std::function<bool(const QString& appFolder, const QStringList& files)> confirmReplace;
    // Runs step 2 (the window: off its thread behind a busy indicator). Runs
    // it here and now when not set.
    std::function<void(const std::function<void(Progress&)>&)> runLong;
};

// The whole intake of one file: examine, unpack, file.
IntakeOutcome takeInApp(const QString& path, FavouritesStore& favourites, const IntakeSetup& setup);
