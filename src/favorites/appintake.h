#pragma once
// Taking in new apps: archives examined and unpacked into a folder of their
// own under the base directory, info files written for unpacked images, and
// the readme found. No window here: the main window asks and tells the user.
#include "common/archive.h"

#include <QString>

#include <functional>

// What an archive check gives besides the inner path of an app file.
inline const QString kNoArchive = QStringLiteral("NO_ARC");
inline const QString kNoAppFile = QStringLiteral("NO_PEX");

// The open-file dialog's filter: every kind, archives, info files, lists, images.
QString intakeFilter();

enum class IntakeKind { Archive, AppFile, Other };
// By the extension, letter case ignored: LZH, ZIP, EXE; MKI, PFS, PEX.
IntakeKind intakeKindOf(const QString& path);

// The base directory, the archive's name without extension and a separator,
// wherever the archive lies.
QString appFolderFor(const QString& archivePath, const QString& baseDir);

struct ArchiveCheck {
    QString result;        // kNoArchive, kNoAppFile, or the app file's path inside the archive ("/" between folders)
    QString appFolder;     // where the archive was (or would have been) unpacked
    UnpackResult unpack;   // how the unpacking went, when there was one
};

// Examines the archive as the format; when it holds an app file ("*.MKI",
// "*.PFS", "*.PEX", in that order) unpacks it whole into its app folder. The
// unpacking goes to a hidden folder first: a failure leaves nothing behind,
// and only a whole archive reaches the app folder. onEntry hears each entry.
ArchiveCheck checkArchive(const QString& path, ArchiveFormat format, const QString& baseDir,
                          const UnpackLimits& limits = {},
                          const std::function<void(const QString&)>& onEntry = {});

// The readme of the image at pexPath: the first of readme.txt, readme.html,
// readme.htm, <name>.txt, <name>.html, <name>.htm, *.txt, *.html, *.htm found
// in its folder or below (depth first), relative to that folder; or empty.
QString findReadme(const QString& pexPath);

// Writes the info file beside an unpacked image (title, readme, N=1, the
// image's name in lower case) and gives its path.
QString writeInfoFile(const QString& pexPath);
