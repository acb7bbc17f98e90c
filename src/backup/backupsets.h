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
bool isSetName(const QString& name);

struct BackupSet {
    QString name;   // the folder's name
    QString path;   // the folder, with a trailing separator
    QDateTime when;
    int files = 0;     // the files its backup put there
    qint64 bytes = 0;  // their bytes
};
// The sets in dir, newest first: folders named as sets that hold a backup's record.
QList<BackupSet> listBackupSets(const QString& dir);

struct DatedBackup {
    RunResult run;
    QString set;              // the new set's folder; empty when none was kept
    QStringList removed;      // older sets removed to keep the newest
    QStringList keptAnyway;   // older sets not removed: they hold files no backup put there
};
// A backup into a new set in dir (made when missing); once it is whole, the
// sets beyond the newest keepNewest (0: none) that a backup made and that
// hold nothing else are removed. now gives the set's time (the clock by default).
DatedBackup backupDated(const DeviceLink& link, const QString& dir, int keepNewest, const RunLog& log,
                        Progress& progress = unwatched(), const std::function<QDateTime()>& now = {});
