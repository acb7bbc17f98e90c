#include "backup/backuprun.h"

#include "common/paths.h"
#include "common/search.h"
#include "device/devicelink.h"
#include "device/deviceops.h"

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
    // The folder as given (a relative one from the working folder), never
    // one found along a search path.
    const QFileInfo target(folder);
    if (!target.exists()) {
        if (!QDir().mkpath(folder))
            return {RunOutcome::SomeFailed, 1};
    } else if (!target.isDir() || (clearFirst && !emptyFolder(folder))) {
        return {RunOutcome::SomeFailed, 1};
    }
    QStringList names;
    for (const DeviceFile& file : listing.files.first(listing.listedCount()))
        names << file.name;
    const TransferOutcome copied = fetchFiles(link, names, folder, [&](const QString& name, int) { log(name); });
    syncFolder(folder);
    return finished(copied.missed());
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
        QStringList doomed;
        for (const DeviceFile& file : listing.files.first(listing.listedCount()))
            if (file.name != kStartup)
                doomed << file.name;
        // A file that would not go is no reason to stop; a device that went away is.
        const TransferOutcome cleared = deleteFiles(link, doomed);
        if (cleared.stopped)
            return {RunOutcome::SomeFailed, static_cast<int>(files.size())};
        log(QStringLiteral("P/ECE内ファイル削除完了."));
    }
    QStringList paths;
    for (const QString& name : files)
        if (!(skipStartup && name.toLower() == kStartup))
            paths << base + name;
    const TransferOutcome sent = sendEach(link, paths, [&](const QString& path, int) { log(fileNameOf(path)); });
    return finished(sent.missed());
}

QString runOutcomeText(const RunResult& result, bool backup, const QString& folder)
{
    switch (result.outcome) {
    case RunOutcome::NoDevice: return QStringLiteral("P/ECEが接続されていない為、実行出来ませんでした");
    case RunOutcome::NothingToRestore:
        return QStringLiteral("保存先にリストアするファイルが無い為、P/ECE内のファイルは消去しませんでした\r\n") + folder;
    case RunOutcome::SomeFailed: return QStringLiteral("一部のファイルでエラーが発生しました");
    case RunOutcome::Done:
        return backup ? QStringLiteral("バックアップが完了しました") : QStringLiteral("リストアが完了しました");
    }
    return {};
}
