#pragma once
// The device workflows the window and `pece` share: sending files, deleting
// files, starting a program on the device, setting the
// clock. Nothing here shows anything: each returns an outcome that the caller
// tells the user about, and hears progress and asks questions through
// callbacks. Every loop ends once the device is gone or stops answering
// (endsRun); the files not tried are named in the outcome.
//
// Threads: these run on the calling thread; callbacks are called there too.
#include "device/devicelink.h"
#include "common/progress.h"
#include "device/devicename.h"
#include "device/devicesnapshot.h"
#include "device/sendcheck.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

// Hears each file once it was tried, with the device's result for it.
using FileProgress = std::function<void(const QString& file, const DeviceResult& result)>;
// Asked once the checks have passed, before the device is touched; false stops.
using Confirmation = std::function<bool()>;

struct FileFailure {
    QString file;  // the PC path sent, or the device name
    DeviceResult result;
};

// Why a send was refused before anything went to the device.
struct SendRefusal {
    enum class Why { NotAFile, BadName } why = Why::NotAFile;
    QString path;
    DeviceNameProblem nameProblem = DeviceNameProblem::None;  // for BadName
};

struct TransferOutcome {
    std::optional<SendRefusal> refused;  // nothing was tried
    bool cancelled = false;              // the question was answered no; nothing was tried
    QStringList done;
    QList<FileFailure> failed;  // in order; when the run stopped, its last one ended it
    bool stopped = false;       // the device went away or stopped answering
    bool interrupted = false;   // the user stopped the run, between two files or in the middle of one
    QStringList notTried;       // files left out because the run stopped or was stopped
    // The file the user's stop cut off in the middle of its request, named
    // first in notTried: the device may or may not have done it.
    QString cut;
    // The user asked to stop when the last file's request had gone whole: every
    // file went through (or failed) all the same.
    bool endedBeforeStop = false;

    bool complete() const { return !refused && !cancelled && failed.isEmpty() && !stopped && !interrupted; }
    // Files that did not go: those that failed and those not tried, in order.
    QStringList missedItems() const
    {
        QStringList items;
        for (const FileFailure& failure : failed)
            items << failure.file;
        return items + notTried;
    }
    int missed() const { return static_cast<int>(failed.size() + notTried.size()); }
    // The result that ended the run (no device, link lost, no answer); done when it was not stopped.
    DeviceResult stopResult() const { return stopped && !failed.isEmpty() ? failed.back().result : DeviceResult(); }
};

// Every run below reports through progress (files and bytes, the file it is
// at) and stops once progress asks it to, between two files or in the middle
// of a request (its connection closed): the files not tried are named, and
// interrupted is set.

// Why a send of these PC files would be refused before anything goes (not a
// file, a name the device does not take); nothing when they may go.
std::optional<SendRefusal> sendRefusal(const QStringList& paths);

// Sends PC files, each under its file name in lower case. Every path must be
// a file with a name the device takes; otherwise nothing is sent.
TransferOutcome sendFiles(const DeviceLink& link, const QStringList& paths, const FileProgress& heard = {},
                          const Confirmation& confirm = {}, Progress& progress = unwatched());

// The device names of the files a send put on the device.
QStringList sentNames(const TransferOutcome& outcome);

// Sends PC files as they are, without checking them first (a restore sends
// what a backup made).
TransferOutcome sendEach(const DeviceLink& link, const QStringList& paths, const FileProgress& heard = {},
                         Progress& progress = unwatched());

// Copies device files into a PC folder, each under its own name. pcWhy, when
// given, gets the system's reason for the first PC file that could not be
// written. sizes, when given, are the files' sizes as listed (-1: not known):
// the bytes progress counts, and what each file's content must come to.
TransferOutcome fetchFiles(const DeviceLink& link, const QStringList& names, const QString& folder,
                           const FileProgress& heard = {}, QString* pcWhy = nullptr, Progress& progress = unwatched(),
                           const QList<qint64>& sizes = {});

// Deletes device files, each by its name.
TransferOutcome deleteFiles(const DeviceLink& link, const QStringList& names, const FileProgress& heard = {},
                            Progress& progress = unwatched());

struct RunOnDeviceOutcome {
    enum class Status {
        Started,
        NotAProgram,        // not NAME.pex in lower case: nothing asked, nothing done
        NoLauncher,         // exec.srf is missing beside the program
        Cancelled,          // the question was answered no
        NotOnDevice,        // the device does not list the file
        RequestNotWritten,  // the run request could not be made on the PC
        DeviceFailed,       // see result
    } status = Status::Started;
    DeviceResult result;  // the device's result for DeviceFailed
    QString launcher;     // where exec.srf was looked for
    QString requestPath;  // where the run request was (or would have been) written
};
// Starting a program image that is on the device: a request naming it
// ("exec.dat") is sent, then the launcher (exec.srf) is loaded.
RunOnDeviceOutcome runOnDevice(const DeviceLink& link, const QString& deviceName, const QString& launcherPath,
                               const Confirmation& confirm = {});

struct ClockOutcome {
    enum class Status { Set, NoDevice, Cancelled, Failed } status = Status::Set;
    DeviceResult result;  // the device's result
    QDateTime time;  // what the device was set to
};
// Waits for the next minute, then sets the device's clock to it (seconds 0).
// wait is called whenever the seconds change, with the seconds left and the
// real milliseconds until the next change; it waits (up to) that long and
// returns false to give up. progress shows the seconds left ("あと 42 秒") and
// gives up the wait, or the request in hand, once asked to stop (Cancelled). A
// device that does not answer is found out before the wait.
using ClockWait = std::function<bool(int secondsLeft, int waitMs)>;
ClockOutcome setClockAtNextMinute(const DeviceLink& link, const ClockWait& wait, Progress& progress = unwatched());
