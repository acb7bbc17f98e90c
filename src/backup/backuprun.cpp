#include "backup/backuprun.h"

#include "common/paths.h"
#include "common/search.h"
#include "device/devicelink.h"

#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

const QString kStartup = QStringLiteral("startup.pex");

// A name the device gave that can stand as a file name in the folder.
bool plainFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(u'/') &&
           !name.contains(u'\\') && !name.contains(QChar(u'\0'));
}

// Empties the folder: what is inside goes, links as links, never what they point to.
bool emptyFolder(const QString& folder)
{
    std::error_code error;
    const fs::path root(encodeFileName(withoutTrailingSeparator(folder)).toStdString());
    for (const fs::directory_entry& entry : fs::directory_iterator(root, error)) {
        fs::remove_all(entry.path(), error);
        if (error)
            return false;
    }
    return !error;
}

// One sync for the whole run: the files written are on the disk before the run reports.
void syncFolder(const QString& folder)
{
#ifndef _WIN32
    const int fd = ::open(encodeFileName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(folder);
#endif
}

RunResult finished(int failures) { return {failures ? RunOutcome::SomeFailed : RunOutcome::Done, failures}; }

}  // namespace

RunResult backupDevice(const DeviceLink& link, const QString& folder, bool clearFirst, const RunLog& log)
{
    BiosVersion version;
    if (link.biosVersion(version) == -1)
        return {RunOutcome::NoDevice, 0};
    // The listing first: a device lost now must not cost the user the old backup.
    DeviceListing listing;
    if (link.listFiles(listing) != 0)
        return {RunOutcome::SomeFailed, 1};
    if (findPath(folder).isEmpty()) {
        if (!QDir().mkpath(folder))
            return {RunOutcome::SomeFailed, 1};
    } else if (clearFirst && !emptyFolder(folder)) {
        return {RunOutcome::SomeFailed, 1};
    }
    int failures = 0;
    const int count = std::min<int>(listing.fileCount, static_cast<int>(listing.files.size()));
    for (int i = 0; i < count; ++i) {
        const QString& name = listing.files[i].name;
        const int result = plainFileName(name) ? link.readFile(name, folder) : 1;
        log(name);
        failures += result != 0;
    }
    syncFolder(folder);
    return finished(failures);
}

QStringList filesToRestore(const QString& folder)
{
    QStringList files = listDir(withTrailingSeparator(folder), DirEntries::Files);  // hidden names left out, case-insensitive order
    return files;
}

RunResult restoreDevice(const DeviceLink& link, const QString& folder, bool skipStartup, bool clearFirst,
                        const RunLog& log)
{
    BiosVersion version;
    if (link.biosVersion(version) == -1)
        return {RunOutcome::NoDevice, 0};
    const QString base = withTrailingSeparator(folder);
    const QStringList files = QFileInfo(folder).isDir() ? filesToRestore(folder) : QStringList();
    if (clearFirst) {
        // Nothing to put back: the device is not emptied for nothing.
        if (files.isEmpty())
            return {RunOutcome::NothingToRestore, 0};
        DeviceListing listing;
        link.listFiles(listing);
        for (const DeviceFile& file : std::as_const(listing.files))
            if (file.name != kStartup)
                link.deleteFile(file.name);
        log(QStringLiteral("P/ECE内ファイル削除完了."));
    }
    int failures = 0;
    for (const QString& name : files) {
        if (skipStartup && name.toLower() == kStartup)
            continue;
        const int result = link.writeFile(base + name);
        log(name);
        failures += result != 0;
    }
    return finished(failures);
}
