#pragma once
// Every device file to one PC folder, and back. No window here: the dialog
// shows the names as they go by and the outcome. Both runs may be called from
// any thread (the dialog runs them on a worker of its own); a run stops once
// the device is gone or stops answering.
//
// A backup is read whole into a staging folder inside the backup folder and
// put in place only when every file came across: a cut run leaves the folder
// exactly as it was. The folder keeps a record (".mokuren-backup") of the
// files backups put there; clearing removes only those, never the user's
// other files or folders.
#include "common/progress.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class DeviceLink;

enum class RunOutcome {
    Done,              // every file went across
    SomeFailed,        // a restore went on past files that failed
    Incomplete,        // a backup did not get every file: the folder is as it was
    NoDevice,          // nothing was touched on either side
    NothingToRestore,  // the folder is missing or empty: the device was not cleared
    Refused,           // checked before anything was touched: see refusal
    LeftOut,           // a restore sent every file but the hidden ones and those its record does not
                       // name (leftOut, unrecorded)
    Cancelled,         // stopped by the user: a backup leaves the folder as it was; a restore
                       // leaves the device as notDone, cleared and deviceHolds say (a file cut
                       // off in the middle of its request is among notDone, and may or may not
                       // have gone)
};

struct RunResult {
    RunOutcome outcome = RunOutcome::Done;
    QStringList notDone;       // files that did not go: failed, or not tried once the device stopped
    QStringList unrestorable;  // a backup's names a restore cannot put back (hidden, equal but for case)
    QString refusal;           // what stopped the run before it began: a file and why
    QStringList leftOut;       // a restore's hidden files, not sent
    QStringList unrecorded;    // a restore's files that its set's record does not name, not sent
    bool pcSide = false;       // a backup's files did not go for the PC's folder: see refusal
    // A restore that stopped part-way (the user, or a lost device):
    bool cleared = false;      // the device had been cleared first
    bool partlyCleared = false;  // clearing stopped part-way: some files were deleted
    bool linkLost = false;     // the device went away or stopped answering
    int deviceHolds = -1;      // the files the device holds now; -1 when it could not be read
};

// Hears each line of the progress log; called from the run's thread.
using RunLog = std::function<void(const QString&)>;

// What a backup folder holds: the files earlier backups put there, and the rest.
struct BackupFolder {
    bool exists = false;
    QStringList ours;    // in the folder's record and there
    QStringList others;  // files and folders no backup put there
    bool recordRefused = false;  // its record is there but cannot be read: a backup refuses the folder
};
BackupFolder inspectBackupFolder(const QString& folder);

// The device's files into folder (the folder as given; created with its
// parents when missing). With clearFirst, the files earlier backups put there
// and the device no longer has are removed once the new set is complete.
// A folder whose record cannot be read is refused before the device is read.
// made is the time the record keeps (now when not given).
RunResult backupDevice(const DeviceLink& link, const QString& folder, bool clearFirst, const RunLog& log,
                       Progress& progress = unwatched(), const QDateTime& made = {});

// The folder's files onto the device, in name order (letter case ignored);
// startup.pex left out when skipStartup; the device first cleared of all but
// startup.pex when clearFirst, unless the folder holds nothing to restore.
// Every file is checked first (a regular file, readable, a name the device
// takes, no two names equal but for letter case), the set against its record
// (verifyBackupSet) and, when clearing, that they fit the device: otherwise
// nothing is deleted or sent. Hidden files, and files a set's
// record does not name, are left out and named.
RunResult restoreDevice(const DeviceLink& link, const QString& folder, bool skipStartup, bool clearFirst,
                        const RunLog& log, Progress& progress = unwatched());

// A backup set against its record: the record keeps each file's size and
// SHA-256 as it came off the device. A folder without a record, or from an
// older version that kept names alone, has nothing to check (checked is 0).
struct SetCheck {
    bool recorded = false;  // the folder has a record, read whole
    QString recordProblem;  // the record is there but could not be read: why (the check fails)
    int checked = 0;        // files the record keeps a sum for
    int unsummed = 0;       // files it names without a sum (an older version's)
    QStringList changed;    // there, but not the bytes that came off the device
    QStringList missing;    // in the record, gone from the folder
    QStringList extra;      // in the folder, not in the record: not part of the set, a restore leaves them out
    bool ok() const { return recordProblem.isEmpty() && changed.isEmpty() && missing.isEmpty(); }
    // Whether the set was checked at all: a record read whole that vouches for every file it names.
    bool vouched() const { return recorded && unsummed == 0; }
};
// leftOut: names not checked (a restore that leaves startup.pex out).
SetCheck verifyBackupSet(const QString& folder, const QStringList& leftOut = {});
// The files that differ, by name, or why the record could not be read: the
// same words in the window and on the command line.
QString setCheckText(const SetCheck& check, const QString& folder);
// The files the record does not name, when there are any; empty otherwise.
QString extraFilesText(const QStringList& extra);
// What a restore of the folder would leave out, a line for each kind: hidden
// files, files its record does not name. Empty when there are none.
QString leftOutText(const QStringList& hidden, const QStringList& unrecorded);

// What a restore would do on the device as it is now, file by file, sizes
// in bytes; nothing is changed to find out (same-sized files are read back
// to compare their bytes).
struct RestorePlan {
    struct File {
        QString name;
        qint64 bytes = 0;
    };
    QList<File> added;      // not on the device
    QList<File> replaced;   // on it with another size or other bytes
    QList<File> deleted;    // cleared first and not in the set (startup.pex stays)
    QList<File> unchanged;  // on it with the same bytes
    QStringList unrecorded;  // in the folder but not in its record: left out
    QStringList hidden;      // hidden files: left out
    bool connected = true;
    bool cancelled = false;  // stopped by the user before it was whole
    QString problem;        // why the restore would stop before it changes anything; empty when it would run
    QString shortfall;      // why it would run but not every file would go (no room as it goes); empty when all would
};
// Reads back same-sized files through progress, which may stop it (cancelled).
RestorePlan planRestore(const DeviceLink& link, const QString& folder, bool skipStartup, bool clearFirst,
                        Progress& progress = unwatched());
// The plan in words, a line for each kind with counts, bytes and a few names:
// the same in the window and on the command line.
QString restorePlanText(const RestorePlan& plan);

// What a restore of the folder would send: its files, startup.pex left out
// when skipStartup (what the question before a restore counts).
QStringList restorableFiles(const QString& folder, bool skipStartup);

// What the user is told of a run's outcome: the same words in the window and on the command line.
QString runOutcomeText(const RunResult& result, bool backup, const QString& folder);
