#pragma once
// Backups kept by date: each run a new set DIR/YYYY-MM-DD_HHMMSS/, a backup
// folder of its own (staged, with its record, as a single folder's backup).
// Old sets go only when a backup made them and they hold nothing else.
#include "backup/backuprun.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

struct Settings;

// What the backup dialog remembers of dated backups, in [BACKUP] beside its options.
struct SetOptions {
    bool dated = false;  // DATED: each backup a new set in the folder
    int keepNewest = 0;  // KEEP: older sets go once this many are newer; 0 keeps all
};
SetOptions readSetOptions(const Settings& settings);
bool writeSetOptions(const Settings& settings, const SetOptions& options);

// "2026-12-14_013045"; a second set within the same second gets "_2", "_3", ….
QString setNameFor(const QDateTime& when);
// A name setNameFor gives: a real date and time of day, and a number when it is not the first.
bool isSetName(const QString& name);

struct BackupSet {
    QString name;   // the folder's name
    QString path;   // the folder, with a trailing separator
    QDateTime when;         // when it was made (its record's time; from its name for older sets)
    int files = 0;     // the files its backup put there
    qint64 bytes = 0;  // their bytes
};
// The sets in dir, newest first by the time each was made: folders named as
// sets that hold a backup's record.
QList<BackupSet> listBackupSets(const QString& dir);

// An older set that was due to go and stays.
struct KeptSet {
    enum class Why {
        OtherFiles,  // it holds files no backup put there
        Changed,       // its files are not what its record says (or the record cannot be read)
        NotRemovable,  // the folder it is in takes no change
    };
    QString name;
    Why why = Why::OtherFiles;
};

// Why an older set stays, in words: the same in the window and on the command line.
QString keptSetText(const KeptSet& kept);

struct DatedBackup {
    RunResult run;
    QString set;              // the new set's folder; empty when none was kept
    QStringList removed;      // older sets removed to keep the newest
    QList<KeptSet> kept;      // older sets due to go that stay, and why
    bool pruneBusy = false;   // no set was removed: another run held the folder too long
};
// What is said when pruneBusy.
QString pruneBusyText();
// A backup into a new set in dir (made when missing); once it is whole, the
// sets beyond the newest keepNewest (0: all are kept) go, the new one always
// counted among the newest; only sets a backup made, that hold nothing else
// and are still what their record says, are removed. now gives the set's
// time (the clock by default); the record keeps it.
DatedBackup backupDated(const DeviceLink& link, const QString& dir, int keepNewest, const RunLog& log,
                        Progress& progress = unwatched(), const std::function<QDateTime()>& now = {});
