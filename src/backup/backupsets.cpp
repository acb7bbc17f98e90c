#include "backup/backupsets.h"

#include "backup/backuprecord.h"

#include "common/ini.h"
#include "common/paths.h"
#include "common/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

const QString kSection = QStringLiteral("BACKUP");
const QString kStamp = QStringLiteral("yyyy-MM-dd_HHmmss");

// Removes a set a backup made: false, with nothing of it removed, when it
// holds anything else or its files are no longer what its record says (the
// user changed them: the set is theirs now). The set leaves the list whole,
// in one rename to a hidden name, before its files go: never half a set
// under a set's name.
bool removeSet(const QString& path, KeptSet::Why& why)
{
    const BackupFolder seen = inspectBackupFolder(path);
    if (!seen.exists)
        return false;
    const SetCheck check = verifyBackupSet(path);
    if (!check.ok() || !check.vouched()) {
        why = KeptSet::Why::Changed;
        return false;
    }
    if (!seen.others.isEmpty()) {
        why = KeptSet::Why::OtherFiles;
        return false;
    }
    const QString set = withoutTrailingSeparator(path);
    const QString aside = QFileInfo(set).absolutePath() + QStringLiteral("/.mokuren-removing-") + QFileInfo(set).fileName();
    if (!QDir().rename(set, aside))
        return false;
    const QString base = withTrailingSeparator(aside);
    for (const QString& name : seen.ours)
        QFile::remove(base + name);
    QFile::remove(base + kRecordName);
    QDir().rmdir(aside);
    return true;
}

}  // namespace

SetOptions readSetOptions(const Settings& settings)
{
    SetOptions options;
    options.dated = readIni(kSection, QStringLiteral("DATED"), QStringLiteral("0"), settings.iniPath).trimmed() == "1";
    bool number = false;
    const int keep = readIni(kSection, QStringLiteral("KEEP"), QStringLiteral("0"), settings.iniPath).trimmed().toInt(&number);
    options.keepNewest = number ? std::clamp(keep, 0, 999) : 0;
    return options;
}

bool writeSetOptions(const Settings& settings, const SetOptions& options)
{
    return IniEdit(settings.iniPath)
        .set(kSection, QStringLiteral("DATED"), options.dated ? QStringLiteral("1") : QStringLiteral("0"))
        .set(kSection, QStringLiteral("KEEP"), QString::number(options.keepNewest))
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
        set.readable = record.read();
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
    return kept.why == KeptSet::Why::Changed
               ? QStringLiteral("古いバックアップ %1 は保存したときと中身が違うため、消しませんでした").arg(kept.name)
               : QStringLiteral("古いバックアップ %1 にはバックアップ以外のものがあるため、消しませんでした").arg(kept.name);
}

DatedBackup backupDated(const DeviceLink& link, const QString& dir, int keepNewest, const RunLog& log,
                        Progress& progress, const std::function<QDateTime()>& now)
{
    DatedBackup dated;
    const QDateTime made = now ? now() : QDateTime::currentDateTime();
    const QString stamp = setNameFor(made.toLocalTime());
    // A new set each time: one made within the same second gets a number.
    QString name = stamp;
    for (int n = 2; QFileInfo::exists(withTrailingSeparator(dir) + name) || QFileInfo(withTrailingSeparator(dir) + name).isSymLink(); ++n)
        name = stamp + QStringLiteral("_%1").arg(n);
    const QString set = withTrailingSeparator(dir) + name + kSep;
    dated.run = backupDevice(link, set, false, log, progress, made.toUTC());
    if (dated.run.outcome != RunOutcome::Done)
        return dated;  // the set's folder went again: nothing new in dir
    dated.set = set;
    if (keepNewest <= 0)
        return dated;
    // The set this run made always stays, whatever the clocks say; it is one
    // of the newest kept, and the others fill the rest by the time they were made.
    QList<BackupSet> older = listBackupSets(dir);
    older.removeIf([&](const BackupSet& other) { return other.name == name; });
    for (qsizetype i = keepNewest - 1; i < older.size(); ++i) {
        KeptSet::Why why = KeptSet::Why::OtherFiles;
        if (removeSet(older[i].path, why))
            dated.removed << older[i].name;
        else
            dated.kept.append({older[i].name, why});
    }
    return dated;
}
