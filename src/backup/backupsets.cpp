#include "backup/backupsets.h"

#include "backup/backuprecord.h"

#include "common/ini.h"
#include "common/paths.h"
#include "common/settingkeys.h"
#include "common/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

const QString kStamp = QStringLiteral("yyyy-MM-dd_HHmmss");

// Removes a set a backup made, unless it holds anything else or its files
// are no longer what its record says (the user changed them: the set is
// theirs now). The set leaves the list whole, in one rename to a hidden name,
// before its files go: never half a set under a set's name. A set another
// run removed meanwhile is gone, not kept.
enum class Removal { Removed, Kept, Gone };
Removal removeSet(const QString& path, KeptSet::Why& why)
{
    const BackupFolder seen = inspectBackupFolder(path);
    if (!seen.exists)
        return Removal::Gone;
    const SetCheck check = verifyBackupSet(path);
    if (!check.ok() || !check.vouched()) {
        why = KeptSet::Why::Changed;
        return QFileInfo::exists(path) ? Removal::Kept : Removal::Gone;
    }
    if (!seen.others.isEmpty()) {
        why = KeptSet::Why::OtherFiles;
        return Removal::Kept;
    }
    const QString set = withoutTrailingSeparator(path);
    const QString aside = QFileInfo(set).absolutePath() + QStringLiteral("/.mokuren-removing-") + QFileInfo(set).fileName();
    if (!QDir().rename(set, aside)) {
        why = KeptSet::Why::NotRemovable;
        return QFileInfo::exists(path) ? Removal::Kept : Removal::Gone;
    }
    const QString base = withTrailingSeparator(aside);
    for (const QString& name : seen.ours)
        QFile::remove(base + name);
    QFile::remove(base + kRecordName);
    // A run's staging folder is left once the set is listed only by its
    // clean-up still to come, or by a run that died: either way the program's own.
    for (const QFileInfo& entry : QDir(aside).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        if (entry.fileName().startsWith(kStagingPrefix) && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
    QDir().rmdir(aside);
    return Removal::Removed;
}

}  // namespace

SetOptions readSetOptions(const Settings& settings)
{
    SetOptions options;
    options.dated = readIni(settingkeys::kBackupDated.section, settingkeys::kBackupDated.key, QStringLiteral("0"), settings.iniPath).trimmed() == "1";
    bool number = false;
    const int keep = readIni(settingkeys::kBackupKeep.section, settingkeys::kBackupKeep.key, QStringLiteral("0"), settings.iniPath).trimmed().toInt(&number);
    options.keepNewest = number ? std::clamp(keep, 0, 999) : 0;
    return options;
}

bool writeSetOptions(const Settings& settings, const SetOptions& options)
{
    return IniEdit(settings.iniPath)
        .set(settingkeys::kBackupDated.section, settingkeys::kBackupDated.key, options.dated ? QStringLiteral("1") : QStringLiteral("0"))
        .set(settingkeys::kBackupKeep.section, settingkeys::kBackupKeep.key, QString::number(options.keepNewest))
        .commit();
}

QString setNameFor(const QDateTime& when) { return when.toString(kStamp); }

bool isSetName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^(\d{4}-\d{2}-\d{2})_(\d{6})(_[1-9]\d{0,5})?$)"));
    const QRegularExpressionMatch match = pattern.match(name);
    // A real day and a real time of day: "2026-13-45_256199" is no set's name.
    return match.hasMatch() && QDate::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd")).isValid() &&
           QTime::fromString(match.captured(2), QStringLiteral("HHmmss")).isValid();
}

QList<BackupSet> listBackupSets(const QString& dir)
{
    QList<BackupSet> sets;
    const QDir folder(dir);
    for (const QFileInfo& entry : folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed)) {
        if (entry.isSymLink() || !isSetName(entry.fileName()))
            continue;
        const BackupRecord record = readBackupRecord(entry.filePath());
        if (record.state == BackupRecord::State::Missing)
            continue;
        BackupSet set;
        set.name = entry.fileName();
        set.path = withTrailingSeparator(entry.filePath());
        // When it was made, as its record says: the folder's name is the
        // clock of the zone it was made in. Sets from before records kept the
        // time have only the name.
        set.when = record.made.isValid() ? record.made.toLocalTime()
                                         : QDateTime::fromString(set.name.left(kStamp.size()), kStamp);
        for (const QString& name : inspectBackupFolder(entry.filePath()).ours) {
            ++set.files;
            set.bytes += QFileInfo(set.path + name).size();
        }
        sets << set;
    }
    // Newest first by the time each was made; the name settles a tie.
    std::stable_sort(sets.begin(), sets.end(), [](const BackupSet& a, const BackupSet& b) {
        if (a.when != b.when)
            return a.when > b.when;
        return a.name > b.name;
    });
    return sets;
}

QString keptSetText(const KeptSet& kept)
{
    switch (kept.why) {
    case KeptSet::Why::Changed:
        return QStringLiteral("古いバックアップ %1 は保存したときと中身が違うため、消しませんでした").arg(kept.name);
    case KeptSet::Why::NotRemovable:
        return QStringLiteral("古いバックアップ %1 は消せませんでした（フォルダに書き込めません）").arg(kept.name);
    case KeptSet::Why::OtherFiles: break;
    }
    return QStringLiteral("古いバックアップ %1 にはバックアップ以外のものがあるため、消しませんでした").arg(kept.name);
}

QString pruneBusyText()
{
    return QStringLiteral("ほかのバックアップが同じフォルダを使っているため、古いバックアップは消しませんでした");
}

DatedBackup backupDated(const DeviceLink& link, const QString& dir, int keepNewest, const RunLog& log,
                        Progress& progress, const std::function<QDateTime()>& now)
{
    DatedBackup dated;
    const QDateTime made = now ? now() : QDateTime::currentDateTime();
    const QString stamp = setNameFor(made.toLocalTime());
    // A new set each time, its folder claimed by making it: two runs in the
    // same second, even at once, get one each ("_2", "_3", …).
    std::error_code error;
    fs::create_directories(nativePath(dir), error);
    QString name = stamp;
    for (int n = 2; n < 10000; ++n) {
        const fs::path claim = nativePath(withTrailingSeparator(dir) + name);
        if (!fs::exists(fs::symlink_status(claim, error))) {
            if (fs::create_directory(claim, error) || error)
                break;  // claimed, or no folder can be made here: the backup says why
        }
        name = stamp + QStringLiteral("_%1").arg(n);
    }
    const QString set = withTrailingSeparator(dir) + name + kSep;
    dated.run = backupDevice(link, set, false, log, progress, made.toUTC());
    if (dated.run.outcome != RunOutcome::Done) {
        QDir().rmdir(set);  // the claim goes with the run: nothing new in dir
        return dated;
    }
    dated.set = set;
    if (keepNewest <= 0)
        return dated;
    // One run prunes at a time: another's look at a set and its removal
    // never cross this one's. A holder that died is noticed by its process id.
    QLockFile lock(withTrailingSeparator(dir) + QStringLiteral(".mokuren-lock"));
    lock.setStaleLockTime(10 * 60 * 1000);
    if (!lock.tryLock(60 * 1000)) {
        dated.pruneBusy = true;
        return dated;
    }
    // The set this run made always stays, and so does any set made after it
    // (another run's, or one from a clock that ran ahead): only older sets
    // beyond the newest keepNewest go.
    const QList<BackupSet> sets = listBackupSets(dir);
    const qsizetype ours = std::find_if(sets.cbegin(), sets.cend(), [&](const BackupSet& s) { return s.name == name; }) -
                           sets.cbegin();
    for (qsizetype i = std::max<qsizetype>(keepNewest, ours + 1); i < sets.size(); ++i) {
        KeptSet::Why why = KeptSet::Why::OtherFiles;
        switch (removeSet(sets[i].path, why)) {
        case Removal::Removed: dated.removed << sets[i].name; break;
        case Removal::Kept: dated.kept.append({sets[i].name, why}); break;
        case Removal::Gone: break;
        }
    }
    return dated;
}
