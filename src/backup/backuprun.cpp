#include "backup/backuprun.h"

#include "backup/backuprecord.h"

#include "common/cp932.h"
#include "common/paths.h"
#include "common/replacefile.h"
#include "common/search.h"
#include "common/texts.h"
#include "device/devicelink.h"
#include "device/devicename.h"
#include "device/deviceops.h"
#include "device/devicesnapshot.h"
#include "device/sectors.h"

#include <QDir>
#include <QFile>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <utility>
#include <optional>
#include <filesystem>
#include <system_error>

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

const QString kStartup = QStringLiteral("startup.pex");
RunResult ended(RunOutcome outcome, const QStringList& notDone = {}, const QString& refusal = {})
{
    RunResult result;
    result.outcome = outcome;
    result.notDone = notDone;
    result.refusal = refusal;
    return result;
}

// A file's bytes; empty when it cannot be read.
QByteArray readFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file's size and SHA-256, or nullopt when it cannot be read.
std::optional<RecordEntry> measure(const QString& path, const QString& name)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return std::nullopt;
    return RecordEntry{name, file.size(), hash.result().toHex()};
}

// Device names a restore cannot put back: hidden on the PC, equal to another
// but for letter case (the PC keeps both, the device takes one), or refused
// by the device's name rule.
QStringList unrestorableNames(const QStringList& names)
{
    QStringList out;
    QHash<QString, int> folded;
    for (const QString& name : names)
        ++folded[name.toLower()];
    for (const QString& name : names)
        if (name.startsWith(u'.') || folded.value(name.toLower()) > 1 ||
            deviceNameProblem(name) != DeviceNameProblem::None)
            out << name;
    return out;
}

// Puts the staged files in place, all or none: a file of the same name moves
// aside first and comes back should a later one fail to go in. Under a device
// file's name, anything but a plain file (a folder, a link) is never replaced:
// problem names it.
bool putInPlace(const QStringList& names, const QString& staged, const QString& folder, QString& problem)
{
    const QString base = withTrailingSeparator(folder);
    for (const QString& name : names) {
        const QFileInfo there(base + name);
        if (there.isSymLink() || (there.exists() && !there.isFile())) {
            problem = base + name + QStringLiteral("\r\nリンクやフォルダがあるため、バックアップのファイルに置き換えられません");
            return false;
        }
    }
    QTemporaryDir aside(base + kStagingPrefix + QStringLiteral("XXXXXX"));
    if (!aside.isValid()) {
        problem = folder + QStringLiteral("\r\n") + aside.errorString();
        return false;
    }
    const QString from = withTrailingSeparator(staged);
    const QString old = withTrailingSeparator(aside.path());
    QStringList moved;
    QStringList replaced;
    const auto rename = [](const QString& a, const QString& b) {
        std::error_code error;
        fs::rename(nativePath(a), nativePath(b), error);
        return !error;
    };
    for (const QString& name : names) {
        const bool there = QFileInfo::exists(base + name);
        if ((there && !rename(base + name, old + name)) || !rename(from + name, base + name)) {
            if (there && QFileInfo::exists(old + name))
                replaced << name;
            // Back as it was: the new files out, the old ones in.
            for (const QString& back : moved)
                rename(base + back, from + back);
            for (const QString& back : replaced)
                rename(old + back, base + back);
            problem = base + name + QStringLiteral("\r\nを置き換えられません");
            return false;
        }
        moved << name;
        if (there)
            replaced << name;
    }
    return true;  // the old files go with the aside folder
}

}  // namespace

BackupFolder inspectBackupFolder(const QString& folder)
{
    BackupFolder seen;
    const QFileInfo info(folder);
    seen.exists = info.exists();
    if (!info.isDir())
        return seen;
    const BackupRecord read = readBackupRecord(folder);
    seen.recordRefused = read.state == BackupRecord::State::Refused;
    const QStringList record = read.names();
    const QDir dir(folder);
    for (const QFileInfo& entry :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString name = entry.fileName();
        if (name == kRecordName || name.startsWith(kStagingPrefix))
            continue;
        if (record.contains(name) && entry.isFile() && !entry.isSymLink())
            seen.ours << name;
        else
            seen.others << name;
    }
    return seen;
}

RunResult backupDevice(const DeviceLink& link, const QString& folder, bool clearFirst, const RunLog& log,
                       Progress& progress, const QDateTime& madeAt)
{
    // The listing first: a device lost now must not cost the user the old backup.
    const DeviceSnapshot device = readDevice(link.stoppingWhen(progress));
    if (!device.connected())
        return ended(RunOutcome::NoDevice);
    if (device.result.kind() == DeviceResult::Kind::Stopped)
        return ended(RunOutcome::Cancelled);
    // What earlier backups put here is known only from their record: one
    // that cannot be read would lose them from the new one, or clear the wrong files.
    const BackupRecord earlierRecord = readBackupRecord(folder);
    if (earlierRecord.state == BackupRecord::State::Refused) {
        RunResult result = ended(RunOutcome::Incomplete, {},
                                 QStringLiteral("保存先のバックアップの記録 %1 を読めません（%2）。P/ECEからは何も読んでいません。"
                                                "記録を別の場所へ移すか、別のフォルダにバックアップして下さい")
                                     .arg(withTrailingSeparator(folder) + kRecordName, earlierRecord.problem));
        result.pcSide = true;
        return result;
    }
    if (!device.listed())
        return ended(RunOutcome::Incomplete, {}, deviceResultText(device.result));
    const DeviceListing& listing = device.listing;
    QStringList names;
    for (const DeviceFile& file : listing.files.first(listing.listedCount()))
        names << file.name;
    // A device file under the name of the backups' own record or staging
    // folder would be overwritten by them: nothing is started.
    for (const QString& name : names)
        if (name == kRecordName || name.startsWith(kStagingPrefix))
            return ended(RunOutcome::Incomplete, {name},
                         QStringLiteral("P/ECEのファイル %1 はバックアップが使う名前と同じため、保存できません").arg(name));
    // The record keeps each name on a line of tab-separated fields: a name with
    // a control character cannot be recorded, and a set without its record is no set.
    for (const QString& name : names)
        if (holdsControlCharacter(name))
            return ended(RunOutcome::Incomplete, {name},
                         QStringLiteral("P/ECEのファイル %1 の名前には制御文字があるため、バックアップに記録できません。"
                                        "P/ECEでそのファイルを削除してから、もう一度お試し下さい")
                             .arg(visibleName(name)));

    // The folder as given (a relative one from the working folder), never
    // one found along a search path.
    const QFileInfo target(folder);
    const bool made = !target.exists();
    // Nothing came across, for the PC's folder: the system's reason.
    const auto pcFolderFailed = [&](const QString& why) {
        RunResult result = ended(RunOutcome::Incomplete, {},
                                 QStringLiteral("PCの保存先に書き込めませんでした（%1）。P/ECEからは何も読んでいません").arg(why));
        result.pcSide = true;
        return result;
    };
    if (made) {
        std::error_code error;
        fs::create_directories(nativePath(folder), error);
        if (error)
            return pcFolderFailed(QStringLiteral("フォルダを作れません: ") + QString::fromLocal8Bit(error.message()));
    }
    if (!QFileInfo(folder).isDir())
        return pcFolderFailed(QStringLiteral("フォルダではありません"));
    const auto giveUp = [&](RunResult result) {
        if (made)
            QDir().rmdir(folder);  // as it was: not there
        return result;
    };

    // Every file into a staging folder first, on the same disk as the backup.
    QTemporaryDir staging(withTrailingSeparator(folder) + kStagingPrefix + QStringLiteral("XXXXXX"));
    if (!staging.isValid())
        return giveUp(pcFolderFailed(staging.errorString()));
    QString pcWhy;
    QList<qint64> sizes;
    for (const DeviceFile& file : listing.files.first(listing.listedCount()))
        sizes << file.size;
    const auto heard = [&](const QString& name, const DeviceResult&) { log(name); };
    const TransferOutcome copied = fetchFiles(link, names, staging.path(), heard, &pcWhy, progress, sizes);
    if (copied.interrupted) {
        staging.remove();
        return giveUp(ended(RunOutcome::Cancelled, copied.notTried));
    }
    if (!copied.complete() || !listing.complete) {
        RunResult result = ended(RunOutcome::Incomplete, copied.missedItems());
        if (!listing.complete)
            result.refusal = QStringLiteral("P/ECEのファイル一覧が途中で切れています");
        if (!pcWhy.isEmpty()) {
            result.pcSide = true;
            result.refusal = QStringLiteral("PCの保存先に書き込めませんでした（%1）").arg(pcWhy);
        }
        staging.remove();
        return giveUp(result);
    }

    // All came across. The record is part of the set: staged beside the files
    // and put in place with them, so a folder never holds files its record
    // misses.
    const QList<RecordEntry>& earlierEntries = earlierRecord.entries;
    const QStringList earlier = earlierRecord.names();
    const QString base = withTrailingSeparator(folder);
    // Each file with its size and sum as it came off the device, to check the set by later.
    QList<RecordEntry> record;
    for (const QString& name : names) {
        const std::optional<RecordEntry> measured = measure(withTrailingSeparator(staging.path()) + name, name);
        if (!measured) {
            staging.remove();
            return giveUp(pcFolderFailed(QStringLiteral("%1 を読み直せません").arg(name)));
        }
        record << *measured;
    }
    if (!clearFirst)
        record += earlierEntries;  // the new ones come first and win
    const QDateTime when = madeAt.isValid() ? madeAt : QDateTime::currentDateTimeUtc();
    if (QString why; !writeBackupRecord(staging.path(), when, record, &why)) {
        staging.remove();
        return giveUp(
            ended(RunOutcome::Incomplete, {},
                  QStringLiteral("バックアップの記録 %1 をPCに書き込めませんでした（%2）").arg(base + kRecordName, why)));
    }
    if (QString problem; !putInPlace(names + QStringList{kRecordName}, staging.path(), folder, problem))
        return giveUp(ended(RunOutcome::Incomplete, {}, problem));
    if (clearFirst) {
        // Only what earlier backups put here goes, and only what the device no longer has.
        const QSet<QString> kept(names.cbegin(), names.cend());
        for (const QString& name : earlier)
            if (!kept.contains(name) && QFileInfo(base + name).isFile() && !QFileInfo(base + name).isSymLink())
                QFile::remove(base + name);
    }
    // One sync for the whole run: the files written are on the disk before the run reports.
    syncFolder(folder);
    RunResult done;
    done.unrestorable = unrestorableNames(names);
    return done;
}

namespace {

// What a backup folder offers a restore: the files to send, in name order
// (letter case ignored), the hidden ones it leaves out, and the first file
// that stops it.
struct RestoreSet {
    QStringList files;
    QStringList hidden;
    QStringList unrecorded;  // not in the set's record: someone else put them there
    QString problem;  // a file and why; empty when every file can go
};

// Why a folder's file cannot go back to the device, or empty when it can.
QString restoreProblem(const QFileInfo& info)
{
    if (info.isSymLink() || !info.isFile())
        return QStringLiteral("リンクや特殊なファイルはリストア出来ません");
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("読み込めません（%1）").arg(file.errorString());
    if (const QString refusal = deviceNameRefusalText(deviceNameFor(info.fileName())); !refusal.isEmpty())
        return QStringLiteral("P/ECEのファイル名に出来ません。") + refusal;
    return {};
}

// The folder's entries that are not folders, other than the backups' own,
// that the record does not name: put there by someone else.
QStringList unrecordedNames(const QString& folder, const BackupRecord& record)
{
    QStringList found;
    const QStringList names = record.names();
    const QSet<QString> named(names.cbegin(), names.cend());
    const QDir dir(folder);
    for (const QFileInfo& entry :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted)) {
        const QString name = entry.fileName();
        if (name == kRecordName || name.startsWith(kStagingPrefix) || (entry.isDir() && !entry.isSymLink()))
            continue;
        if (!named.contains(name))
            found << name;
    }
    std::sort(found.begin(), found.end(), nameLess);
    return found;
}

// Names in the folder that the PC's encoding cannot hold: the folder listing
// passes over them, so they are looked for in the raw one.
QStringList unreadableNames(const QString& folder)
{
    QStringList found;
#ifndef _WIN32
    DIR* dir = ::opendir(encodeFileName(folder).constData());
    if (!dir)
        return found;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray raw(entry->d_name);
        if (encodeFileName(decodeFileName(raw.constData())) != raw)
            found << decodeFileName(raw.constData());
    }
    ::closedir(dir);
#else
    Q_UNUSED(folder);
#endif
    return found;
}

RestoreSet readRestoreSet(const QString& folder, bool skipStartup)
{
    RestoreSet set;
    if (const QStringList unreadable = unreadableNames(folder); !unreadable.isEmpty()) {
        set.problem = withTrailingSeparator(folder) + unreadable.first() + QStringLiteral("\r\n") +
                      QStringLiteral("ファイル名がPCの文字コードで読めないためリストア出来ません（名前を付け直して下さい）");
        return set;
    }
    // With a record, the set is what it names; anything else was put there later.
    const BackupRecord record = readBackupRecord(folder);
    QSet<QString> named;
    if (record.read())
        for (const RecordEntry& entry : record.entries)
            named.insert(entry.name);
    QHash<QString, QStringList> byDeviceName;
    const QDir dir(folder);
    for (const QFileInfo& entry :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted)) {
        const QString name = entry.fileName();
        if (name == kRecordName || name.startsWith(kStagingPrefix) || (entry.isDir() && !entry.isSymLink()))
            continue;  // the backups' own, and folders: they were never device files
        if (name.startsWith(u'.')) {
            set.hidden << name;
            continue;
        }
        if (record.read() && !named.contains(name)) {
            set.unrecorded << name;
            continue;
        }
        if (skipStartup && deviceNameFor(name) == kStartup)
            continue;
        if (set.problem.isEmpty())
            if (const QString problem = restoreProblem(entry); !problem.isEmpty())
                set.problem = entry.filePath() + QStringLiteral("\r\n") + problem;
        set.files << name;
        byDeviceName[deviceNameFor(name)] << name;
    }
    std::sort(set.files.begin(), set.files.end(), nameLess);
    std::sort(set.hidden.begin(), set.hidden.end(), nameLess);
    std::sort(set.unrecorded.begin(), set.unrecorded.end(), nameLess);
    if (set.problem.isEmpty()) {
        // The device keeps one of names equal but for case: the others' contents would be lost.
        for (const QString& name : set.files) {
            QStringList same = byDeviceName.value(deviceNameFor(name));
            if (same.size() > 1) {
                std::sort(same.begin(), same.end(), nameLess);
                set.problem = withTrailingSeparator(folder) + QStringLiteral("\r\n") + same.join(QStringLiteral("、")) +
                              QStringLiteral(": 大文字と小文字だけが違う名前はP/ECEでは同じファイルになるため、"
                                             "リストア出来ません（一つを残して下さい）");
                break;
            }
        }
    }
    return set;
}

}  // namespace

// The files the device holds now, for a restore that stopped part-way; -1
// when it cannot be read (it is gone).
static int heldNow(const DeviceLink& link)
{
    const DeviceSnapshot device = readDevice(link.unstopped());
    return device.listed() ? device.listing.listedCount() : -1;
}

SetCheck verifyBackupSet(const QString& folder, const QStringList& leftOut)
{
    SetCheck check;
    const BackupRecord record = readBackupRecord(folder);
    if (record.state == BackupRecord::State::Refused) {
        check.recordProblem = QStringLiteral("バックアップの記録 %1 を読めません（%2）")
                                  .arg(withTrailingSeparator(folder) + kRecordName, record.problem);
        return check;
    }
    if (!record.read())
        return check;
    check.recorded = true;
    const QString base = withTrailingSeparator(folder);
    for (const RecordEntry& entry : record.entries) {
        if (leftOut.contains(entry.name))
            continue;
        const QFileInfo info(base + entry.name);
        // Without a sum only its being there can be checked, and it is.
        const bool there = info.isFile() && !info.isSymLink();
        if (entry.sum.isEmpty()) {
            ++check.unsummed;
            if (!there)
                check.missing << entry.name;
            continue;
        }
        ++check.checked;
        if (!there) {
            check.missing << entry.name;
            continue;
        }
        const std::optional<RecordEntry> now = measure(base + entry.name, entry.name);
        if (!now || now->size != entry.size || now->sum != entry.sum)
            check.changed << entry.name;
    }
    check.extra = unrecordedNames(folder, record);
    return check;
}

QString setCheckText(const SetCheck& check, const QString& folder)
{
    if (!check.recordProblem.isEmpty())
        return check.recordProblem;
    QString text = QStringLiteral("バックアップの中身が、保存したときと違います\r\n") + folder;
    if (!check.changed.isEmpty())
        text += QStringLiteral("\r\n変わったファイル: ") + someNames(check.changed);
    if (!check.missing.isEmpty())
        text += QStringLiteral("\r\nなくなったファイル: ") + someNames(check.missing);
    return text;
}

QString extraFilesText(const QStringList& extra)
{
    return extra.isEmpty() ? QString()
                           : QStringLiteral("バックアップの記録にないファイル（リストアでは送りません）: ") + someNames(extra);
}

QString leftOutText(const QStringList& hidden, const QStringList& unrecorded)
{
    QStringList lines;
    if (!hidden.isEmpty())
        lines << QStringLiteral("リストアしないファイル（隠しファイル）: ") + someNames(hidden);
    if (!unrecorded.isEmpty())
        lines << extraFilesText(unrecorded);
    return lines.join(QStringLiteral("\r\n"));
}

QStringList restorableFiles(const QString& folder, bool skipStartup)
{
    return QFileInfo(folder).isDir() ? readRestoreSet(folder, skipStartup).files : QStringList();
}

namespace {

// Why the files would not all go onto the device, sent in order as the
// restore sends them (a file replaced gives its room first), or empty. What
// stays: with clearing, a startup.pex not sent; without, every file not sent.
QString fitProblem(const DeviceSnapshot& device, const QStringList& paths, bool clearFirst)
{
    QHash<QString, qint64> held;  // name → sectors, as the restore goes
    qint64 usedSectors = 0;
    const DeviceListing& listing = device.listing;
    for (const DeviceFile& file : listing.files.first(listing.listedCount())) {
        usedSectors += sectorsFor(file.size);
        if (!clearFirst || file.name == kStartup)
            held.insert(file.name, sectorsFor(file.size));
    }
    const qint64 capacity = listing.freeSectors + usedSectors;
    qint64 inUse = 0;
    for (const qint64 sectors : std::as_const(held))
        inUse += sectors;
    bool fits = true;
    qint64 needed = 0;
    QSet<QString> sending;
    for (const QString& path : paths) {
        const QString name = deviceNameFor(path);
        const qint64 sectors = sectorsFor(QFileInfo(path).size());
        needed += sectors;
        sending.insert(name);
        const auto there = held.constFind(name);
        const qint64 freeing = there == held.cend() ? 0 : *there;
        if ((there == held.cend() && held.size() >= device.entryLimit()) || inUse - freeing + sectors > capacity) {
            fits = false;
            continue;  // the device refuses it and the restore goes on
        }
        inUse += sectors - freeing;
        held.insert(name, sectors);
    }
    if (fits)
        return {};
    qint64 keptSectors = 0;
    int keptFiles = 0;
    for (auto it = held.cbegin(); it != held.cend(); ++it)
        if (!sending.contains(it.key())) {
            keptSectors += *it;
            ++keptFiles;
        }
    QString text = QStringLiteral("%1 個のファイル（%2 セクタ）はP/ECEに入りきりません（%3 個、%4 セクタまで）")
                       .arg(sending.size() + keptFiles)
                       .arg(needed + keptSectors)
                       .arg(device.entryLimit())
                       .arg(capacity);
    if (!clearFirst && keptFiles > 0)
        text += QStringLiteral("\r\nリストアしないでP/ECEに残るファイル %1 個を含みます").arg(keptFiles);
    return text;
}

// What a restore finds before it changes anything, and whether it may go on:
// the same checks for the run and for its preview.
struct RestoreStart {
    DeviceSnapshot device;
    RestoreSet set;
    QStringList paths;                   // the files to send, in order
    RunOutcome stop = RunOutcome::Done;  // Done: it may go on
    QString refusal;
    QStringList notDone;
};

RestoreStart prepareRestore(const DeviceLink& link, const QString& folder, bool skipStartup, bool clearFirst,
                            Progress& progress)
{
    RestoreStart start;
    start.device = readDevice(link.stoppingWhen(progress));
    if (!start.device.connected()) {
        start.stop = RunOutcome::NoDevice;
        return start;
    }
    const QString base = withTrailingSeparator(folder);
    if (QFileInfo(folder).isDir())
        start.set = readRestoreSet(folder, skipStartup);
    for (const QString& name : start.set.files)
        start.paths << base + name;
    if (start.device.result.kind() == DeviceResult::Kind::Stopped) {
        start.stop = RunOutcome::Cancelled;  // nothing touched yet
        return start;
    }
    const auto refuse = [&](const QString& why, const QStringList& names = {}) {
        start.stop = RunOutcome::Refused;
        start.refusal = why;
        start.notDone = names;
        return start;
    };
    // Every file is checked before anything on the device is touched.
    if (!start.set.problem.isEmpty())
        return refuse(start.set.problem);
    // The bytes are the ones that came off the device (a folder from an older version keeps no sums).
    if (const SetCheck check = verifyBackupSet(folder, skipStartup ? QStringList{kStartup} : QStringList()); !check.ok())
        return refuse(setCheckText(check, folder) + QStringLiteral("\r\nリストアしませんでした。P/ECEはそのままです"),
                      check.changed + check.missing);
    // Nothing to put back: the device is not emptied for nothing.
    if (clearFirst && start.set.files.isEmpty()) {
        start.stop = RunOutcome::NothingToRestore;
        return start;
    }
    if (!clearFirst)
        return start;  // files go one by one; one the device refuses is named at the end
    if (!start.device.listed())
        return refuse(deviceResultText(start.device.result));
    if (const QString problem = fitProblem(start.device, start.paths, clearFirst); !problem.isEmpty())
        return refuse(problem);
    return start;
}

}  // namespace

RestorePlan planRestore(const DeviceLink& link, const QString& folder, bool skipStartup, bool clearFirst,
                        Progress& progress)
{
    RestorePlan plan;
    const RestoreStart start = prepareRestore(link, folder, skipStartup, clearFirst, progress);
    plan.connected = start.stop != RunOutcome::NoDevice;
    plan.cancelled = start.stop == RunOutcome::Cancelled;
    if (!plan.connected || plan.cancelled)
        return plan;
    plan.unrecorded = start.set.unrecorded;
    plan.hidden = start.set.hidden;
    if (start.stop == RunOutcome::NothingToRestore)
        plan.problem = QStringLiteral("保存先にリストアするファイルが無い為、P/ECE内のファイルは消去しません\r\n") + folder;
    else if (start.stop != RunOutcome::Done)
        plan.problem = start.refusal;
    const DeviceSnapshot& device = start.device;
    if (!device.listed()) {
        if (plan.problem.isEmpty())
            plan.problem = deviceResultText(device.result);
        return plan;
    }
    if (plan.problem.isEmpty() && !clearFirst)
        plan.shortfall = fitProblem(device, start.paths, clearFirst);
    const QString base = withTrailingSeparator(folder);
    // Same-sized files are read back to see whether their bytes differ.
    QStringList sameSize;
    QList<qint64> sizes;
    for (const QString& name : start.set.files)
        if (const qint64 size = device.sizeOf(deviceNameFor(name)); size == QFileInfo(base + name).size()) {
            sameSize << deviceNameFor(name);
            sizes << size;
        }
    QTemporaryDir readBack;
    const TransferOutcome read = sameSize.isEmpty() || !readBack.isValid()
                                     ? TransferOutcome()
                                     : fetchFiles(link, sameSize, readBack.path(), {}, nullptr, progress, sizes);
    if (read.interrupted) {
        plan.cancelled = true;
        return plan;
    }
    const QSet<QString> readNames(read.done.cbegin(), read.done.cend());
    QSet<QString> sent;
    for (const QString& name : start.set.files) {
        const QString onDevice = deviceNameFor(name);
        sent.insert(onDevice);
        const RestorePlan::File file{onDevice, QFileInfo(base + name).size()};
        if (device.sizeOf(onDevice) < 0)
            plan.added << file;
        else if (readNames.contains(onDevice) && readFileBytes(base + name) ==
                                                     readFileBytes(withTrailingSeparator(readBack.path()) + onDevice))
            plan.unchanged << file;
        else
            plan.replaced << file;
    }
    if (clearFirst)
        for (const DeviceFile& file : device.listing.files.first(device.listing.listedCount()))
            if (file.name != kStartup && !sent.contains(file.name))
                plan.deleted << RestorePlan::File{file.name, file.size};
    return plan;
}

QString restorePlanText(const RestorePlan& plan)
{
    const auto line = [](const QString& kind, const QList<RestorePlan::File>& files) {
        qint64 bytes = 0;
        QStringList names;
        for (const RestorePlan::File& file : files) {
            bytes += file.bytes;
            names << file.name;
        }
        QString text = QStringLiteral("%1: %2 個（%3 バイト）").arg(kind).arg(files.size()).arg(bytes);
        if (!files.isEmpty())
            text += QStringLiteral(" ") + someNames(names, 5);
        return text;
    };
    return QStringList{line(QStringLiteral("追加"), plan.added), line(QStringLiteral("置き換え"), plan.replaced),
                       line(QStringLiteral("削除"), plan.deleted), line(QStringLiteral("変わらない"), plan.unchanged)}
        .join(QStringLiteral("\r\n"));
}

RunResult restoreDevice(const DeviceLink& link, const QString& folder, bool skipStartup, bool clearFirst,
                        const RunLog& log, Progress& progress)
{
    const RestoreStart start = prepareRestore(link, folder, skipStartup, clearFirst, progress);
    if (start.stop == RunOutcome::Cancelled) {
        // Stopped while the device was read: nothing was touched.
        QStringList names;
        for (const QString& path : start.paths)
            names << fileNameOf(path);
        RunResult result = ended(RunOutcome::Cancelled, names);
        result.deviceHolds = heldNow(link);
        return result;
    }
    if (start.stop != RunOutcome::Done)
        return ended(start.stop, start.notDone, start.refusal);
    const QStringList& paths = start.paths;
    if (clearFirst) {
        // Everything but startup.pex goes; a startup.pex not replaced from the
        // folder stays and takes its room.
        QStringList doomed;
        for (const DeviceFile& file : start.device.listing.files.first(start.device.listing.listedCount()))
            if (file.name != kStartup)
                doomed << file.name;
        // A file that would not go is no reason to stop; a device that went away
        // is, and so is the user's stop: the files already deleted cannot come
        // back, so the run ends saying how far the clearing went.
        progress.setCurrent(QStringLiteral("P/ECE内のファイルを削除しています"));
        const TransferOutcome cleared = deleteFiles(link, doomed, {}, progress);
        if (cleared.interrupted || cleared.stopped) {
            QStringList names;
            for (const QString& path : paths)
                names << fileNameOf(path);
            // Said as it is: stopped or lost before any file went, or part-way through clearing.
            RunResult result = ended(cleared.interrupted ? RunOutcome::Cancelled : RunOutcome::SomeFailed, names);
            result.partlyCleared = !cleared.done.isEmpty();
            result.linkLost = !cleared.interrupted;
            result.deviceHolds = heldNow(link);
            return result;
        }
        log(QStringLiteral("P/ECE内ファイル削除完了."));
    }
    const TransferOutcome sent =
        sendEach(link, paths, [&](const QString& path, const DeviceResult&) { log(fileNameOf(path)); }, progress);
    RunResult result;
    for (const QString& path : sent.missedItems())
        result.notDone << fileNameOf(path);
    result.leftOut = start.set.hidden;
    result.unrecorded = start.set.unrecorded;
    result.cleared = clearFirst;
    result.linkLost = sent.stopped;
    if (sent.interrupted || sent.stopped)
        result.deviceHolds = heldNow(link);
    result.outcome = sent.interrupted                                          ? RunOutcome::Cancelled
                     : !result.notDone.isEmpty()                               ? RunOutcome::SomeFailed
                     : result.leftOut.isEmpty() && result.unrecorded.isEmpty() ? RunOutcome::Done
                                                                               : RunOutcome::LeftOut;
    return result;
}

namespace {

// What a restore that stopped part-way left on the device, and what to do.
QString restoreStateText(const RunResult& result)
{
    QString text;
    if (result.cleared)
        text += QStringLiteral("\r\nP/ECEのファイルは、リストアの前に消去してあります");
    else if (result.partlyCleared)
        text += QStringLiteral("\r\nP/ECEのファイルは、リストアの前に一部だけ消去してあります");
    text += result.deviceHolds >= 0 ? QStringLiteral("\r\nP/ECEには今 %1 個のファイルがあります").arg(result.deviceHolds)
                                    : QStringLiteral("\r\nP/ECEに今あるファイルは読めませんでした");
    text += result.linkLost ? QStringLiteral("\r\nP/ECEをつなぎ直してから、もう一度リストアして下さい")
                            : QStringLiteral("\r\n元に戻すには、もう一度リストアして下さい");
    return text;
}

}  // namespace

QString runOutcomeText(const RunResult& result, bool backup, const QString& folder)
{
    switch (result.outcome) {
    case RunOutcome::NoDevice: return QStringLiteral("P/ECEが接続されていない為、実行出来ませんでした");
    case RunOutcome::NothingToRestore:
        return QStringLiteral("保存先にリストアするファイルが無い為、P/ECE内のファイルは消去しませんでした\r\n") + folder;
    case RunOutcome::SomeFailed:
    case RunOutcome::LeftOut: {
        QString text = result.outcome != RunOutcome::LeftOut ? (result.linkLost ? QStringLiteral("P/ECEとの接続が切れたため、リストアは途中で止まりました")
                                                                               : QStringLiteral("一部のファイルでエラーが発生しました"))
                       : result.unrecorded.isEmpty() ? QStringLiteral("リストアは隠しファイルを除いて完了しました")
                                                     : QStringLiteral("リストアは、バックアップの記録にないファイルを除いて完了しました");
        if (!result.notDone.isEmpty())
            text += QStringLiteral("\r\n転送できなかったファイル: ") + someNames(result.notDone);
        if (!result.leftOut.isEmpty())
            text += QStringLiteral("\r\nリストアしなかったファイル（隠しファイル）: ") + someNames(result.leftOut);
        if (!result.unrecorded.isEmpty())
            text += QStringLiteral("\r\nリストアしなかったファイル（バックアップの記録にないもの）: ") + someNames(result.unrecorded);
        if (result.linkLost)
            text += restoreStateText(result);
        return text;
    }
    case RunOutcome::Cancelled: {
        if (backup)
            return QStringLiteral("バックアップを中止しました。保存先は前のままです\r\n") + folder;
        QString text = QStringLiteral("リストアを中止しました");
        if (!result.notDone.isEmpty())
            text += QStringLiteral("\r\n戻さなかったファイル: ") + someNames(result.notDone);
        return text + restoreStateText(result);
    }
    case RunOutcome::Incomplete: {
        QString text = QStringLiteral("バックアップは完了しませんでした。保存先は前のままです\r\n") + folder;
        if (!result.refusal.isEmpty())
            text += QStringLiteral("\r\n") + result.refusal;
        if (!result.notDone.isEmpty())
            text += (result.pcSide ? QStringLiteral("\r\nPCに保存できなかったファイル: ")
                                   : QStringLiteral("\r\n届かなかったファイル: ")) +
                    someNames(result.notDone);
        return text;
    }
    case RunOutcome::Refused:
        return QStringLiteral("リストアを始めませんでした。P/ECEのファイルはそのままです\r\n") + result.refusal;
    case RunOutcome::Done: {
        QString text = backup ? QStringLiteral("バックアップが完了しました") : QStringLiteral("リストアが完了しました");
        if (backup && !result.unrestorable.isEmpty())
            text += QStringLiteral("\r\nリストアでは戻せない名前があります（隠しファイル、大文字と小文字だけが違う名前）: ") +
                    someNames(result.unrestorable);
        return text;
    }
    }
    return {};
}
