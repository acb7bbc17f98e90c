#include "transfer/appsend.h"

#include "device/devicename.h"
#include "library/apprecord.h"
#include "library/fileset.h"
#include "transfer/appcheck.h"

#include <QSet>

SendAppOutcome sendApp(const DeviceLink& link, const AppRecord& app, const QString& baseDir,
                       const FileProgress& heard, Progress& progress)
{
    SendAppOutcome outcome;
    outcome.device = readDevice(link.stoppingWhen(progress));
    if (outcome.device.result.kind() == DeviceResult::Kind::Stopped) {
        outcome.transfer.interrupted = true;  // nothing was sent: nothing to take back
        return outcome;
    }
    if (outcome.listingFailed())
        return outcome;
    const AppFileSet files = readAppFileSet(app, baseDir);
    outcome.check = checkAppSend(files, app.info().bios, outcome.device);
    if (!outcome.check.canSend)
        return outcome;
    outcome.transfer = sendFiles(link, files.files, heard, {}, progress);
    if (!outcome.transfer.interrupted)
        return outcome;
    // Stopped by the user: what this send added goes again, what it replaced is
    // named. The file a stop cut off may or may not have reached the device:
    // it is taken back too unless it was there before, when it is named as
    // maybe replaced.
    QStringList sent = sentNames(outcome.transfer);
    if (!outcome.transfer.cut.isEmpty())
        sent << deviceNameFor(outcome.transfer.cut);
    QStringList added;
    for (const QString& name : sent)
        (outcome.device.sizeOf(name) < 0 ? added : outcome.replaced) << name;
    // Taking back is no part of what the user stopped: it runs to its end.
    const TransferOutcome undone = deleteFiles(link.unstopped(), added);
    QSet<QString> gone(undone.done.cbegin(), undone.done.cend());
    for (const FileFailure& failure : undone.failed)
        if (failure.result.refusal() == DeviceResult::Refusal::NoSuchFile)
            gone.insert(failure.file);  // it never got there: nothing to take back
    for (const QString& name : added)
        (gone.contains(name) ? outcome.takenBack : outcome.notTakenBack) << name;
    return outcome;
}

TransferOutcome uninstallApp(const DeviceLink& link, const AppRecord& app, const FileProgress& heard,
                             Progress& progress)
{
    QStringList names;
    for (const QString& path : fileSetPaths(app))
        names << deviceNameFor(path);
    return deleteFiles(link, names, heard, progress);
}
