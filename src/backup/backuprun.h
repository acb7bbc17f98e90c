#pragma once
// Every device file to one PC folder, and back. No window here: the dialog
// shows the names as they go by and the outcome. Both runs may be called from
// any thread (the dialog runs them on a worker of its own); a run stops once
// the device is gone or stops answering, counting the files left as failed.
#include <QString>

#include <functional>

class DeviceLink;

enum class RunOutcome {
    Done,        // every file went across
    SomeFailed,  // the run went on past files that failed
    NoDevice,    // nothing was touched on either side
    NothingToRestore,  // the folder is missing or empty: the device was not cleared
};

struct RunResult {
    RunOutcome outcome = RunOutcome::Done;
    int failures = 0;
};

// Hears each line of the progress log; called from the run's thread.
using RunLog = std::function<void(const QString&)>;

// The device's files into folder (created with its parents when missing;
// emptied first when clearFirst, once the device's listing has been read).
// A file lands under its name only when whole.
RunResult backupDevice(const DeviceLink& link, const QString& folder, bool clearFirst, const RunLog& log);

// The folder's files onto the device, in name order (letter case ignored);
// startup.pex left out when skipStartup; the device first cleared of all but
// startup.pex when clearFirst, unless the folder holds nothing to restore.
RunResult restoreDevice(const DeviceLink& link, const QString& folder, bool skipStartup, bool clearFirst,
                        const RunLog& log);

// The plain files of a backup folder, in the order a restore sends them.
QStringList filesToRestore(const QString& folder);

// What the user is told of a run's outcome: the same words in the window and on the command line.
QString runOutcomeText(const RunResult& result, bool backup, const QString& folder);
