#include "backup/backupsets.h"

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
// holds anything else. The set leaves the list whole, in one rename to a
// hidden name, before its files go: never half a set under a set's name.
bool removeSet(const QString& path)
{
    const BackupFolder seen = inspectBackupFolder(path);
    if (!seen.exists || !seen.others.isEmpty())
        return false;
    const QString set = withoutTrailingSeparator(path);
    const QString aside = QFileInfo(set).absolutePath() + QStringLiteral("/.mokuren-removing-") + QFileInfo(set).fileName();
    if (!QDir().rename(set, aside))
        return false;
    const QString base = withTrailingSeparator(aside);
    for (const QString& name : seen.ours)
        QFile::remove(base + name);
    QFile::remove(base + QStringLiteral(".mokuren-backup"));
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
    static const QRegularExpression pattern(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}_\d{6}(_\d+)?$)"));
    return pattern.match(name).hasMatch();
}

QList<BackupSet> listBackupSets(const QString& dir)
{
    QList<BackupSet> sets;
    const QDir folder(dir);
    for (const QFileInfo& entry : folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed)) {
        if (entry.isSymLink() || !isSetName(entry.fileName()) ||
            !QFileInfo(withTrailingSeparator(entry.filePath()) + QStringLiteral(".mokuren-backup")).isFile())
            continue;
        BackupSet set;
        set.name = entry.fileName();
        set.path = withTrailingSeparator(entry.filePath());
        set.when = QDateTime::fromString(set.name.left(kStamp.size()), kStamp);
        for (const QString& name : inspectBackupFolder(entry.filePath()).ours) {
            ++set.files;
            set.bytes += QFileInfo(set.path + name).size();
        }
        sets << set;
    }
    return sets;
}

DatedBackup backupDated(const DeviceLink& link, const QString& dir, int keepNewest, const RunLog& log,
                        Progress& progress, const std::function<QDateTime()>& now)
{
    DatedBackup dated;
    const QString stamp = setNameFor(now ? now() : QDateTime::currentDateTime());
    // A new set each time: one made within the same second gets a number.
    QString name = stamp;
    for (int n = 2; QFileInfo::exists(withTrailingSeparator(dir) + name); ++n)
        name = stamp + QStringLiteral("_%1").arg(n);
    const QString set = withTrailingSeparator(dir) + name + kSep;
    dated.run = backupDevice(link, set, false, log, progress);
    if (dated.run.outcome != RunOutcome::Done)
        return dated;  // the set's folder went again: nothing new in dir
    dated.set = set;
    if (keepNewest <= 0)
        return dated;
    const QList<BackupSet> sets = listBackupSets(dir);
    for (qsizetype i = keepNewest; i < sets.size(); ++i) {
        if (removeSet(sets[i].path))
            dated.removed << sets[i].name;
        else
            dated.keptAnyway << sets[i].name;
    }
    return dated;
}
