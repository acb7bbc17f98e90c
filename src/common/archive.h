#pragma once
// Reading LZH and ZIP archives (self-extracting ones too) and unpacking them
// safely: nothing is ever written outside the folder given.
#include <QList>
#include "common/progress.h"

#include <QString>

#include <utility>

#include <atomic>
#include <functional>
#include <optional>

enum class ArchiveFormat { Lzh, Zip };

struct ArchiveEntry {
    QString name;  // as in the archive, "/" between folders
    bool isFile = false;
    bool isFolder = false;
    qint64 size = 0;  // as the header says
};

struct ArchiveListing {
    QList<ArchiveEntry> entries;
    bool complete = true;  // false: the headers broke off (a damaged or cut archive)
    bool tooMany = false;  // more entries than the listing was allowed to hold: it stopped there
};

struct UnpackLimits {
    int maxEntries = 20'000;
    qint64 maxBytes = qint64(1) << 30;  // 1 GiB: far beyond any app, far below a bomb
};

enum class UnpackError {
    None,
    NotAnArchive,
    Damaged,        // truncated, CRC error, broken headers
    UnsupportedMethod,  // packed with a method this build cannot unpack: detail names it ("-lh1-")
    UnsafeName,     // absolute, "..", a drive
    LinkOrSpecial,  // a link, device or other special entry
    TooManyEntries,
    TooLarge,
    WriteFailed,    // the disk is full, a name the file system refuses
    Stopped,        // the user stopped it between two entries
};

struct UnpackResult {
    UnpackResult() = default;
    UnpackResult(UnpackError e, QString about, QString why = {})
        : error(e), detail(std::move(about)), reason(std::move(why))
    {
    }
    UnpackError error = UnpackError::None;
    QString detail;  // the entry or path concerned
    QString reason;  // for a file that could not be written: the system's reason
    bool ok() const { return error == UnpackError::None; }
};

namespace archives {

// This build reads the format.
bool readsFormat(ArchiveFormat format);

// The entries of the archive; nullopt when the file is no archive of the format.
// With maxEntries set, the listing stops (tooMany) once it would hold more:
// a ZIP that says it holds more is not read at all, so an archive of a
// million entries costs no more memory than one of maxEntries.
std::optional<ArchiveListing> list(const QString& path, ArchiveFormat format, int maxEntries = -1);

// The number of entries a ZIP's end record gives (ZIP64 too), read from the
// file's tail; nullopt when there is no end record.
std::optional<qint64> zipEntryCount(const QString& path);

// The first entry (files only) whose name matches the wildcard, letter case
// ignored: its name as in the archive.
std::optional<QString> findFirst(const ArchiveListing& listing, const QString& pattern);

// An entry name as a safe relative path ("a/b.txt"), or empty when the name
// would leave the folder it is unpacked into.
QString safeRelativePath(const QString& entryName);

// An LZH entry's name as relative to the archive's own root: Windows
// archivers' "paths from the root" write "\game\GAME.PEX" (a directory
// header beginning with the separator at levels 1 and 2), which every
// extractor unpacks below the destination. One leading separator goes; the
// rest of the name is checked as any other.
QString lzhRootedName(const QString& entryName);

// The compression method of the archive's first LZH header that this build
// cannot unpack ("-lh1-", "-lz5-", "-pm2-"), looked for behind a
// self-extractor's stub too; nullopt when there is none.
std::optional<QString> unreadableLzhMethod(const QString& path);

// The libarchive this build runs on ("3.6.2").
QString libraryVersion();

// Unpacks every entry into folder (which must exist), keeping inner folders
// and overwriting files there. Stops at the first problem, or between two
// entries once progress asks it to; what it wrote then stays for the caller
// to remove. progress counts the entries (out of totalEntries, when known)
// and the bytes written.
UnpackResult unpackInto(const QString& path, ArchiveFormat format, const QString& folder, const UnpackLimits& limits,
                        Progress& progress = unwatched(), qint64 totalEntries = 0);

}  // namespace archives
