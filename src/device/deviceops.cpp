#include "device/deviceops.h"

#include "common/cp932.h"
#include "common/paths.h"
#include "common/replacefile.h"
#include "device/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

namespace {

// Runs one device call per item, in order, until the device is gone or stops
// answering, or the user stops the run: between two items, or in the middle of
// one (a Stopped result, which is the user's stop and not a failure).
template <typename Call>
TransferOutcome runEach(const QStringList& items, const FileProgress& heard, Progress& progress,
                        const std::function<qint64(qsizetype)>& bytesOf, Call call)
{
    TransferOutcome outcome;
    qint64 total = 0;
    for (qsizetype i = 0; i < items.size(); ++i)
        total += bytesOf(i);
    progress.setTotals(items.size(), total);
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (progress.stopRequested()) {
            outcome.interrupted = true;
            outcome.notTried = items.mid(i);
            break;
        }
        const QString& item = items[i];
        progress.startItem(item, bytesOf(i));
        const DeviceResult result = call(item);
        progress.finishItem(result.isDone());
        if (result.kind() == DeviceResult::Kind::Stopped) {
            outcome.interrupted = true;
            outcome.cut = item;
            outcome.notTried = items.mid(i);
            break;
        }
        if (heard)
            heard(item, result);
        if (result.isDone()) {
            outcome.done << item;
            continue;
        }
        outcome.failed.append({item, result});
        if (result.endsRun()) {
            outcome.stopped = true;
            outcome.notTried = items.mid(i + 1);
            break;
        }
    }
    outcome.endedBeforeStop = !outcome.interrupted && progress.stopRequested();
    return outcome;
}

// The PC file's size, for the bytes a send counts; a missing one counts nothing.
qint64 pcFileBytes(const QString& path) { return std::max<qint64>(0, QFileInfo(path).size()); }

}  // namespace

std::optional<SendRefusal> sendRefusal(const QStringList& paths)
{
    for (const QString& path : paths) {
        if (!QFileInfo(path).isFile())
            return SendRefusal{SendRefusal::Why::NotAFile, path, DeviceNameProblem::None};
        if (const DeviceNameProblem problem = deviceNameProblem(deviceNameFor(path)); problem != DeviceNameProblem::None)
            return SendRefusal{SendRefusal::Why::BadName, path, problem};
    }
    return std::nullopt;
}

TransferOutcome sendFiles(const DeviceLink& link, const QStringList& paths, const FileProgress& heard,
                          const Confirmation& confirm, Progress& progress)
{
    TransferOutcome outcome;
    // Every file is checked before anything is sent: a bad one found halfway
    // would leave the device with half of what was asked for.
    outcome.refused = sendRefusal(paths);
    if (outcome.refused)
        return outcome;
    if (confirm && !confirm()) {
        outcome.cancelled = true;
        return outcome;
    }
    return sendEach(link, paths, heard, progress);
}

QStringList sentNames(const TransferOutcome& outcome)
{
    QStringList names;
    for (const QString& path : outcome.done)
        names << deviceNameFor(path);
    return names;
}

TransferOutcome sendEach(const DeviceLink& link, const QStringList& paths, const FileProgress& heard,
                         Progress& progress)
{
    const DeviceLink stopping = link.reportingTo(progress);
    return runEach(
        paths, heard, progress, [&](qsizetype i) { return pcFileBytes(paths[i]); },
        [&](const QString& path) { return stopping.writeFile(path); });
}

TransferOutcome fetchFiles(const DeviceLink& link, const QStringList& names, const QString& folder,
                           const FileProgress& heard, QString* pcWhy, Progress& progress, const QList<qint64>& sizes)
{
    // A name asked for twice is one file in the folder, copied and counted once.
    QStringList once;
    QHash<QString, qint64> listed;  // each name's listed size, -1 when not known
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (listed.contains(names[i]))
            continue;
        listed.insert(names[i], sizes.value(i, -1));
        once << names[i];
    }
    const DeviceLink stopping = link.reportingTo(progress);
    TransferOutcome outcome = runEach(
        once, heard, progress, [&](qsizetype i) { return std::max<qint64>(0, listed.value(once[i])); },
        [&](const QString& name) {
            return stopping.readFile(name, folder, pcWhy && pcWhy->isEmpty() ? pcWhy : nullptr,
                                     listed.value(name, -1));
        });
    // A file told as copied is on the disk.
    if (!outcome.done.isEmpty())
        syncFolder(folder);
    return outcome;
}

TransferOutcome deleteFiles(const DeviceLink& link, const QStringList& names, const FileProgress& heard,
                            Progress& progress)
{
    const DeviceLink stopping = link.stoppingWhen(progress);
    return runEach(
        names, heard, progress, [](qsizetype) { return qint64(0); },
        [&](const QString& name) { return stopping.deleteFile(name); });
}

RunOnDeviceOutcome runOnDevice(const DeviceLink& link, const QString& deviceName, const QString& launcherPath,
                               const Confirmation& confirm)
{
    using Status = RunOnDeviceOutcome::Status;
    RunOnDeviceOutcome outcome;
    outcome.launcher = launcherPath;
    if (!isRunnableName(deviceName)) {
        outcome.status = Status::NotAProgram;
        return outcome;
    }
    if (!QFileInfo(launcherPath).isFile()) {
        outcome.status = Status::NoLauncher;
        return outcome;
    }
    if (confirm && !confirm()) {
        outcome.status = Status::Cancelled;
        return outcome;
    }
    DeviceListing listing;
    if (const DeviceResult result = link.listFiles(listing); !result.isDone()) {
        outcome.status = Status::DeviceFailed;
        outcome.result = result;
        return outcome;
    }
    const QList<DeviceFile> listed = listing.files.first(listing.listedCount());
    if (std::none_of(listed.cbegin(), listed.cend(), [&](const DeviceFile& file) { return file.name == deviceName; })) {
        outcome.status = Status::NotOnDevice;
        return outcome;
    }
    // The request goes through a private folder of the user's: the program's
    // own folder may be read-only, and a stale request must never be run.
    QTemporaryDir folder;
    outcome.requestPath = folder.isValid() ? folder.filePath(QStringLiteral("exec.dat")) : QDir::tempPath();
    const QByteArray content = "0," + cp932::encode(deviceName) + "\r\n\r\n";
    QFile request(outcome.requestPath);
    if (!folder.isValid() || !request.open(QIODevice::WriteOnly) || request.write(content) != content.size() ||
        !request.flush()) {
        outcome.status = Status::RequestNotWritten;
        return outcome;
    }
    request.close();
    DeviceResult result = link.writeFile(outcome.requestPath);
    if (result.isDone())
        result = link.runProgram(launcherPath);
    if (!result.isDone()) {
        outcome.status = Status::DeviceFailed;
        outcome.result = result;
    }
    return outcome;
}

ClockOutcome setClockAtNextMinute(const DeviceLink& link, const ClockWait& wait, Progress& progress)
{
    ClockOutcome outcome;
    const DeviceLink stopping = link.stoppingWhen(progress);
    // Found out now rather than after up to a minute's wait.
    BiosVersion version;
    const DeviceResult found = stopping.biosVersion(version);
    if (found.kind() == DeviceResult::Kind::Stopped) {
        outcome.status = ClockOutcome::Status::Cancelled;
        return outcome;
    }
    if (found.isNoDevice()) {
        outcome.status = ClockOutcome::Status::NoDevice;
        outcome.result = found;
        return outcome;
    }
    // The device's seconds are always set to 0: it is set when the minute turns,
    // to that minute. A wait that overran the turn (a box left open across it)
    // waits for the next one: the right time or none.
    QDateTime now = clockSource().now();
    for (; now.time().second() != 0; now = clockSource().now()) {
        const int secondsLeft = 60 - now.time().second();
        progress.setCurrent(QStringLiteral("あと %1 秒").arg(secondsLeft));
        if (progress.stopRequested() || !wait(secondsLeft, clockSource().realMs(1000 - now.time().msec()) + 1) ||
            progress.stopRequested()) {
            outcome.status = ClockOutcome::Status::Cancelled;
            return outcome;
        }
    }
    outcome.time = now;
    outcome.result = stopping.setClock(outcome.time);
    outcome.status = outcome.result.isDone()                               ? ClockOutcome::Status::Set
                     : outcome.result.kind() == DeviceResult::Kind::Stopped ? ClockOutcome::Status::Cancelled
                                                                            : ClockOutcome::Status::Failed;
    return outcome;
}
