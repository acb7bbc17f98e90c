/*
 * Parses a command line into one of the commands in a fixed table and runs it against a device
 * link, writing results to stdout and messages to stderr, and returns an exit status. runPece
 * reads the optional library switch, or else the library named in the settings file, and starts a
 * bridge with it that a scope guard closes on every later return. It then handles the help and
 * version words, finds the command, and splits the remaining words into plain words, switches and
 * an -o folder, checking them against that command's table row. Each command function gets one
 * shared Context holding the streams, the link, the Progress that Ctrl+C stops, and whether a bar
 * may be drawn on stderr. Files are named as they finish through tellProgress, clearBar erases the
 * bar before the closing words, and usage, failed, stoppedStatus and deviceFailed turn each ending
 * into the usage, failed or stopped status.
 */
#include "cli/pececommands.h"

#include "backup/backuprun.h"
#include "backup/backupsets.h"
#include "common/cp932.h"
#include "common/ini.h"
#include "common/paths.h"
#include "common/printable.h"
#include "common/programversion.h"
#include "common/settingkeys.h"
#include "common/settings.h"
#include "device/bridgestarter.h"
#include "device/clock.h"
#include "device/devicelink.h"
#include "device/devicename.h"
#include "device/deviceops.h"
#include "device/devicesnapshot.h"
#include "library/appreader.h"
#include "library/fileset.h"
#include "transfer/appsend.h"

#include <QDateTime>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTextStream>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>

namespace {

// The one wording used whenever no device answers: deviceFailed, transferStatus, sendAppFiles,
// outcomeStatus and the dry-run restore all print this same line.
const QString kNotConnected = QStringLiteral("P/ECEが接続されていません");

// State shared by every command of one runPece call. It lives on runPece's stack, so the progress
// callbacks that capture it by reference are only valid while the command runs.
struct Context {
    QTextStream& out;
    QTextStream& err;
    bool progress;  // err is a terminal: running names and a bar
    // Starts as a default link; runPece replaces it with one that starts the bridge when a library
    // file is known.
    DeviceLink link;
    // The Progress that Ctrl+C stops. It is handed to each long run and wrapped into the link by
    // stoppableLink, so a stop is noticed even in the middle of a request.
    Progress& run;
    // True while the bar is on stderr with no newline after it, so that clearBar knows there is a
    // line to erase before later text.
    bool barShown = false;
    std::shared_ptr<BridgeStarter> bridge;  // null: no device library set
};

// A command's words once its options are taken out.
struct Words {
    // Words that are neither switches nor the -o value, kept in order; every word after "--" lands
    // here, even ones starting with "-".
    QStringList plain;
    // A numbered switch is kept whole, for example "--keep=3", for numberedFlag to read later.
    QStringList flags;                    // given switches, such as "-l"
    std::optional<QString> outputFolder;  // -o DIR
};

// One row of the table in commands(). Before calling run, runPece checks the words against
// switches, takesOutputFolder, minWords and maxWords.
struct Command {
    QString name;
    QString synopsis;
    QString help;
    // An entry of the form "--name=N" accepts "--name=" followed by a whole number of zero or
    // more; every other entry must match the word exactly.
    QStringList switches;  // the switches it takes
    // Whether "-o DIR" is taken out of the words; in the table only get sets it.
    bool takesOutputFolder = false;
    // Bounds on the count of plain words. Outside them runPece prints the synopsis as a usage
    // error.
    int minWords = 0;
    int maxWords = 0;  // -1: any number
    std::function<int(Context&, const Words&)> run;
};

// Names in what pece says may come from a device or a folder: no control
// character of theirs reaches the terminal.
QString shown(const QString& text) { return printableText(text); }

// Prints the message and a pointer to help, then gives the usage status. With a command the
// pointer names that command's own help, for example usage(c, m, "get") points to "pece get
// --help"; without one it points to the general --help.
int usage(Context& c, const QString& message, const QString& command = QString())
{
    c.err << "pece: " << shown(message) << "\n"
          << "'pece " << (command.isEmpty() ? QStringLiteral("--help") : command + QStringLiteral(" --help"))
          << QStringLiteral("' で使い方を表示します\n");
    return kPeceUsage;
}

// Prints one failure line and gives the failed status. Callers may call it several times in a row
// and return only the last value.
int failed(Context& c, const QString& message)
{
    c.err << "pece: " << shown(message) << "\n";
    return kPeceFailed;
}

// Told when the user stopped a run: what was done stays, what was not is named.
int stoppedStatus(Context& c, const QStringList& notTried, const QString& done = QString());

// A device result that is not done, told as the window tells it; a request
// Ctrl+C cut short is the user's stop, not a failure.
int deviceFailed(Context& c, const DeviceResult& result, const QString& what = QString())
{
    // Checked first: a request that Ctrl+C cut short is reported as a stop, with no file named as
    // not tried.
    if (result.kind() == DeviceResult::Kind::Stopped)
        return stoppedStatus(c, {});
    if (result.isNoDevice()) {
        // A library the bridge could not use is why, and what to change.
        if (c.bridge && !c.bridge->problem().isEmpty()) {
            // Two lines when the bridge reported a problem: first the plain not-connected message,
            // then the library file and the bridge's own reason, with what to change.
            failed(c, kNotConnected);
            return failed(c, QStringLiteral("P/ECEのライブラリ %1 を使えません（%2）。"
                                            "--library か環境設定でライブラリを確かめて下さい")
                                 .arg(c.bridge->library(), c.bridge->problem()));
        }
        return failed(c, kNotConnected);
    }
    // Any other result uses the shared result wording, with the file or item name in front when
    // one is given, as in "a.pex: <text>".
    return failed(c, what.isEmpty() ? deviceResultText(result) : what + QStringLiteral(": ") + deviceResultText(result));
}

// Gives the first name the device cannot hold as a usage error for that command, or the ok status
// when every name passes. Callers return the value whenever it is nonzero.
int checkNames(Context& c, const QStringList& names, const QString& command)
{
    for (const QString& name : names)
        if (const QString problem = deviceNameRefusalText(name); !problem.isEmpty())
            return usage(c, problem, command);
    return kPeceOk;
}

// A running name on its own line, with the bar redrawn below it.
void tellProgress(Context& c, const QString& line)
{
    // Only when stderr is a terminal. The escape sequence goes back to the start of the line and
    // erases the old bar; the name ends with a newline, and the redrawn bar is left without one so
    // that the next call overwrites it.
    if (c.progress) {
        c.err << "\r\033[K" << shown(line) << "\n" << progressBarText(c.run.state());
        c.barShown = true;
        c.err.flush();
    }
}

// The bar goes before the command's last words.
void clearBar(Context& c)
{
    // Erasing the current line is enough, because the bar is the only text written without a
    // newline after it.
    if (c.barShown) {
        c.err << "\r\033[K";
        c.barShown = false;
    }
}

int stoppedStatus(Context& c, const QStringList& notTried, const QString& done)
{
    // The bar is erased first so the stop message starts on a clean line.
    clearBar(c);
    // When done is given it goes in brackets after the stop message. Then each name in notTried
    // follows on its own line as not done.
    c.err << QStringLiteral("pece: 中止しました") << (done.isEmpty() ? QString() : QStringLiteral("（%1）").arg(shown(done))) << "\n";
    for (const QString& file : notTried)
        c.err << QStringLiteral("pece: %1: 行いませんでした\n").arg(shown(file));
    return kPeceStopped;
}

// Names each file sent, as the device calls it.
FileProgress sentProgress(Context& c)
{
    // Failed files say nothing here; transferStatus reports them once the run is over.
    return [&c](const QString& file, const DeviceResult& result) {
        // Only a file that went across whole is named, under the name deviceNameFor gives it on
        // the device.
        if (result.isDone())
            tellProgress(c, deviceNameFor(file));
    };
}

// The link for a command that takes no run of its own: Ctrl+C still ends its request.
DeviceLink stoppableLink(const Context& c) { return c.link.stoppingWhen(c.run); }

// Prints the BIOS version as major.minor with the minor padded to two digits, so major 1 and minor
// 5 print as "1.05".
int showVersion(Context& c, const Words&)
{
    BiosVersion version;
    if (const DeviceResult result = stoppableLink(c).biosVersion(version); !result.isDone())
        return deviceFailed(c, result);
    c.out << version.major << "." << QString::number(version.minor).rightJustified(2, u'0') << "\n";
    return kPeceOk;
}

int listFiles(Context& c, const Words& words)
{
    const DeviceSnapshot device = readDevice(stoppableLink(c));
    if (!device.listed())
        return deviceFailed(c, device.result);
    const DeviceListing& listing = device.listing;
    const bool sizes = words.flags.contains(QStringLiteral("-l"));
    // listedCount can be less than fileCount when the listing was cut short; only the rows that
    // came are printed.
    const int rows = listing.listedCount();
    for (int i = 0; i < rows; ++i) {
        c.out << shown(listing.files[i].name);
        if (sizes)
            c.out << "\t" << listing.files[i].size;
        c.out << "\n";
    }
    // A cut listing lost its free-space line: no number the device did not give.
    if (sizes && listing.complete)
        c.out << freeSpaceText(listing) << "\n";
    // A cut listing still prints the rows that arrived but exits failed and says how many came, so
    // a script does not take a partial list as the whole one.
    if (!listing.complete || rows < listing.fileCount) {
        c.err << QStringLiteral("pece: P/ECEのファイル一覧が %1 件で途中で切れています\n").arg(rows);
        return kPeceFailed;
    }
    return kPeceOk;
}

// Each file that failed, told as the window tells it; the files a stopped run left out are named.
int transferStatus(Context& c, const TransferOutcome& outcome)
{
    // The bar goes first. An interrupted run is told as a stop and returns at once; otherwise each
    // failure is told, and the status follows outcome.complete().
    clearBar(c);
    if (outcome.interrupted)
        return stoppedStatus(c, outcome.notTried, QStringLiteral("%1 個のファイルは済んでいます").arg(outcome.done.size()));
    // Ctrl+C came when the last request had gone whole: what was done stands.
    if (outcome.endedBeforeStop)
        c.err << QStringLiteral("pece: 中止する前に終わりました（%1 個のファイルは済んでいます）\n").arg(outcome.done.size());
    // Once the device has stopped answering, its per-file no-device results are not repeated,
    // because a single not-connected line follows below. PC write failures are skipped here since
    // the caller's callback already told them.
    for (const FileFailure& failure : outcome.failed)
        if (!(outcome.stopped && failure.result.isNoDevice()) &&
            failure.result.kind() != DeviceResult::Kind::PcWriteFailed)  // told where it happened
            deviceFailed(c, failure.result, failure.file);
    // A stopped outcome means the device quit responding, not that the user stopped the run: each
    // file not tried is named as skipped for that reason.
    if (outcome.stopped) {
        if (outcome.stopResult().isNoDevice())
            failed(c, kNotConnected);
        for (const QString& file : outcome.notTried)
            failed(c, QStringLiteral("%1: P/ECEが応答しなくなったため、行いませんでした").arg(file));
    }
    return outcome.complete() ? kPeceOk : kPeceFailed;
}

// Names the files a run cut short before its first file did not do.
int notDone(Context& c, const QStringList& names)
{
    // Used when the listing failed, so every requested name is reported as not done.
    for (const QString& name : names)
        failed(c, QStringLiteral("%1: P/ECEのファイル一覧を読めなかったため、行いませんでした").arg(name));
    return kPeceFailed;
}

// What tellMissing gives when Ctrl+C stopped the listing (nothing told yet).
constexpr int kListingStopped = -2;

// The names the device holds, each missing one told as run tells it; -1
// when the device cannot be listed (told), else how many were missing.
// sizes, when given, gets each present name's listed size (-1: not known).
int tellMissing(Context& c, const QStringList& names, QStringList& present, QList<qint64>* sizes = nullptr)
{
    // The link used here stops on Ctrl+C. A stop returns kListingStopped without printing
    // anything, so the caller decides how to word it.
    DeviceListing listing;
    if (const DeviceResult result = stoppableLink(c).listFiles(listing); !result.isDone()) {
        if (result.kind() == DeviceResult::Kind::Stopped)
            return kListingStopped;
        deviceFailed(c, result);
        return -1;
    }
    const QStringList held = listing.names();
    int missing = 0;
    for (const QString& name : names) {
        // When the listing is incomplete, a name that was not seen may still be on the device, so
        // it is tried rather than reported missing.
        if (held.contains(name) || !listing.complete) {
            present << name;
            if (sizes) {
                // sizes stays parallel to present, one entry per present name. A name absent from
                // a cut listing gets -1 from indexOf.
                const qsizetype at = held.indexOf(name);
                *sizes << (at < 0 ? -1 : listing.files[at].size);
            }
        } else {
            failed(c, QStringLiteral("%1: P/ECEにそのファイルはありません").arg(name));
            ++missing;
        }
    }
    return missing;
}

int getFiles(Context& c, const Words& words)
{
    if (int bad = checkNames(c, words.plain, QStringLiteral("get")))
        return bad;
    // Without -o the files go into the current folder. The folder must already exist, since
    // nothing here creates it.
    const QString folder = words.outputFolder.value_or(QStringLiteral("."));
    if (!QFileInfo(folder).isDir())
        return failed(c, QStringLiteral("%1: フォルダがありません").arg(folder));
    QStringList present;
    QList<qint64> sizes;
    const int missing = tellMissing(c, words.plain, present, &sizes);
    // A stop during the listing names every requested file as not tried; a failed listing names
    // each one as not done.
    if (missing == kListingStopped)
        return stoppedStatus(c, words.plain);
    if (missing < 0)
        return notDone(c, words.plain);
    // Handed to fetchFiles by pointer. The callback below uses it, when it is not empty, as the
    // system's reason for a failed PC write.
    QString why;
    const auto heard = [&c, &folder, &why](const QString& name, const DeviceResult& result) {
        if (result.isDone()) {
            tellProgress(c, name);
        } else if (result.kind() == DeviceResult::Kind::PcWriteFailed) {
            // The device did its part: the PC is to blame, for the system's reason (a full disk, a name too long).
            failed(c, withTrailingSeparator(folder) + name + QStringLiteral(": ") +
                          (why.isEmpty() ? deviceResultText(result)
                                         : QStringLiteral("PCのファイルに書き込めませんでした（%1）").arg(why)));
            why.clear();  // the next file's own reason
        }
    };
    // Only the names that tellMissing found are fetched, each with its listed size in the same
    // order.
    const TransferOutcome outcome = fetchFiles(c.link, present, folder, heard, &why, c.run, sizes);
    const int status = transferStatus(c, outcome);
    // Even when every fetched file arrived, a name reported missing makes the exit status failed.
    return missing > 0 ? kPeceFailed : status;
}

// sendFiles checks the paths first. A refused path stops the whole command before anything is
// sent: a path that is not a file is a failure, and a name the device cannot hold is a usage
// error.
int putFiles(Context& c, const Words& words)
{
    const TransferOutcome outcome = sendFiles(c.link, words.plain, sentProgress(c), {}, c.run);
    if (const std::optional<SendRefusal>& refused = outcome.refused) {
        if (refused->why == SendRefusal::Why::NotAFile)
            return failed(c, QStringLiteral("%1: ファイルがありません").arg(refused->path));
        return usage(c, refused->path + QStringLiteral(": ") + deviceNameRefusalText(deviceNameFor(refused->path)),
                     QStringLiteral("put"));
    }
    return transferStatus(c, outcome);
}

// Same order as get: check the names, list the device and report each missing name, then delete
// only the present ones. Any missing name makes the status failed.
int removeFiles(Context& c, const Words& words)
{
    if (int bad = checkNames(c, words.plain, QStringLiteral("rm")))
        return bad;
    QStringList present;
    const int missing = tellMissing(c, words.plain, present);
    if (missing == kListingStopped)
        return stoppedStatus(c, words.plain);
    if (missing < 0)
        return notDone(c, words.plain);
    const int status = transferStatus(c, deleteFiles(c.link, present, {}, c.run));
    return missing > 0 ? kPeceFailed : status;
}

int runFile(Context& c, const Words& words)
{
    using Status = RunOnDeviceOutcome::Status;
    const QString name = words.plain.first();
    if (int bad = checkNames(c, {name}, QStringLiteral("run")))
        return bad;
    // The launcher file exec.srf is looked up among the files shipped with the program, and
    // runOnDevice's status says which step, if any, went wrong.
    const RunOnDeviceOutcome run = runOnDevice(stoppableLink(c), name, shippedFile(QStringLiteral("exec.srf")));
    switch (run.status) {
    // A cancelled start exits ok, the same as a started one.
    case Status::Started:
    case Status::Cancelled: return kPeceOk;
    case Status::NotAProgram:
        return usage(c, QStringLiteral("%1: run で起動できるのは実行イメージ（小文字の NAME.pex）だけです").arg(name),
                     QStringLiteral("run"));
    case Status::NoLauncher: return failed(c, QStringLiteral("起動用の exec.srf が見つかりません（%1）").arg(run.launcher));
    case Status::NotOnDevice: return failed(c, QStringLiteral("%1: P/ECEにそのファイルはありません").arg(name));
    case Status::RequestNotWritten:
        return failed(c, QStringLiteral("起動要求 %1 を書き込めませんでした").arg(run.requestPath));
    case Status::DeviceFailed: return deviceFailed(c, run.result, name);
    }
    // Reached only if the status holds a value outside the cases listed above.
    return kPeceOk;
}

int sendAppFiles(Context& c, const Words& words)
{
    // A bare file name is one in the current folder: its set is looked for beside it.
    const QString& typed = words.plain.first();
    const QString path = QFileInfo(typed).absoluteFilePath();
    // A path that is not an existing file, and a file the reader returns no record for, both end
    // in the same not-an-app message.
    std::optional<AppRecord> app = QFileInfo(path).isFile() ? AppReader(QString()).read(path) : std::nullopt;
    if (!app)
        return failed(c, QStringLiteral("%1: P/ECEアプリではありません（情報ファイル .mki、ファイルセット .pfs、実行イメージ .pex を指定して下さい）")
                             .arg(typed));
    const SendAppOutcome outcome = sendApp(c.link, *app, readSettings().baseDir, sentProgress(c), c.run);
    // An interrupted send exits with the stopped status. Its message names the files that were
    // already there and were replaced, and the files that could not be removed; only when there
    // are neither does it say the device is as it was before the send.
    if (outcome.transfer.interrupted) {
        // "As before" only when it is: a file that would not go again says otherwise.
        QStringList said;
        if (!outcome.replaced.isEmpty())
            said << QStringLiteral("送る前からあって置き換えたファイル: %1").arg(outcome.replaced.join(QStringLiteral("、")));
        if (!outcome.notTakenBack.isEmpty())
            said << QStringLiteral("消せなかったファイル（P/ECEに残っています）: %1").arg(outcome.notTakenBack.join(QStringLiteral("、")));
        const QString done = said.isEmpty() ? QStringLiteral("送ったファイルは消して、P/ECEは送る前のままです")
                                            : said.join(QStringLiteral("。"));
        stoppedStatus(c, {}, done);
        return kPeceStopped;
    }
    // The checks run in this order: a failed listing, then no device, then a refusal with its
    // reason, and only after them the transfer's own result.
    if (outcome.listingFailed())
        return deviceFailed(c, outcome.device.result);
    if (!outcome.check.connected)
        return failed(c, kNotConnected);
    if (!outcome.check.canSend)
        return failed(c, QStringLiteral("%1: %2").arg(typed, outcome.check.reason()));
    return transferStatus(c, outcome.transfer);
}

int setClock(Context& c, const Words&)
{
    // As the window does: the device is set when the minute turns, to that minute.
    const ClockOutcome outcome = setClockAtNextMinute(c.link, [&c](int secondsLeft, int waitMs) {
        // Only on a terminal does the countdown redraw one line each time, using a carriage return
        // at its start.
        if (c.progress) {
            c.err << QStringLiteral("\rあと %1 秒で時計を合わせます ").arg(secondsLeft);
            c.err.flush();
        }
        // In short steps, so that Ctrl+C is heard at once.
        for (int left = std::max(1, waitMs); left > 0 && !c.run.stopRequested(); left -= 50)
            QThread::msleep(static_cast<unsigned long>(std::min(left, 50)));
        // Returning false after a stop makes setClockAtNextMinute give up, so the outcome below is
        // Cancelled.
        return !c.run.stopRequested();
    }, c.run);
    if (c.progress && outcome.status != ClockOutcome::Status::NoDevice)
        c.err << "\n";
    if (outcome.status == ClockOutcome::Status::Cancelled) {
        c.err << QStringLiteral("pece: 中止しました。P/ECEの時計は合わせていません\n");
        return kPeceStopped;
    }
    if (outcome.status != ClockOutcome::Status::Set)
        return deviceFailed(c, outcome.result);
    // Prints the minute that was set, in 24-hour form without seconds.
    c.out << QStringLiteral("時計を %1 に合わせました\n").arg(outcome.time.toString(QStringLiteral("yyyy-MM-dd hh:mm")));
    return kPeceOk;
}

// Maps a run's outcome to an exit status. runOutcomeText's two lines are joined with ": " so each
// report stays on one line of stderr.
int outcomeStatus(Context& c, const RunResult& result, bool backup, const QString& folder)
{
    clearBar(c);
    switch (result.outcome) {
    // A cancelled run is told through runOutcomeText and exits with the stopped status, not the
    // failed one.
    case RunOutcome::Cancelled:
        c.err << "pece: " << shown(runOutcomeText(result, backup, folder).replace(QStringLiteral("\r\n"), QStringLiteral(": ")))
              << "\n";
        return kPeceStopped;
    case RunOutcome::NoDevice: return failed(c, kNotConnected);
    case RunOutcome::NothingToRestore:
    case RunOutcome::SomeFailed:
    case RunOutcome::Incomplete:
    case RunOutcome::Refused:
    case RunOutcome::LeftOut:
        return failed(c, runOutcomeText(result, backup, folder).replace(QStringLiteral("\r\n"), QStringLiteral(": ")));
    // A backup that succeeded still warns when some files could not be given back by a restore,
    // yet it exits ok.
    case RunOutcome::Done:
        if (backup && !result.unrestorable.isEmpty())  // done, but said: a restore will not give these back
            c.err << "pece: " << shown(runOutcomeText(result, backup, folder).replace(QStringLiteral("\r\n"), QStringLiteral(": ")))
                  << "\n";
        break;
    }
    return kPeceOk;
}

// The value of a "--name=N" switch given, or def.
int numberedFlag(const Words& words, const QString& name, int def)
{
    for (const QString& flag : words.flags)
        if (flag.startsWith(name + u'='))
            return flag.section(u'=', 1).toInt();
    return def;
}

int backUp(Context& c, const Words& words)
{
    const QString folder = words.plain.first();
    // Only empty when the single plain word was itself an empty string, since the word count was
    // already checked.
    if (folder.isEmpty())
        return usage(c, QStringLiteral("backup には保存先のフォルダを指定して下さい"), QStringLiteral("backup"));
    const bool clear = words.flags.contains(QStringLiteral("--clear"));
    // -1 means --keep was not given. runPece refuses negative values, so 0 is the only value left
    // to refuse here.
    const int keep = numberedFlag(words, QStringLiteral("--keep"), -1);
    // Keeping none would remove the sets it is there to keep, the new one with them.
    if (keep == 0)
        return usage(c, QStringLiteral("--keep には 1 以上の数を指定して下さい（--keep を付けなければ、古いバックアップはすべて残ります）"),
                     QStringLiteral("backup"));
    if (words.flags.contains(QStringLiteral("--dated"))) {
        if (clear)
            return usage(c, QStringLiteral("--dated と --clear は一緒に指定できません（日付ごとの保存先は毎回新しいフォルダです）"),
                         QStringLiteral("backup"));
        const DatedBackup dated =
            backupDated(c.link, folder, std::max(keep, 0), [&c](const QString& name) { tellProgress(c, name); }, c.run);
        // Messages name the new set when one was kept, otherwise the folder given.
        const int status = outcomeStatus(c, dated.run, true, dated.set.isEmpty() ? folder : dated.set);
        // Only the new set's path goes to stdout, for a script to read. Removed sets, kept sets
        // and a busy prune go to stderr after the run's own status has been told.
        if (!dated.set.isEmpty())
            c.out << shown(dated.set) << "\n";
        for (const QString& name : dated.removed)
            c.err << "pece: " << shown(QStringLiteral("古いバックアップ %1 を消しました").arg(name)) << "\n";
        for (const KeptSet& kept : dated.kept)
            c.err << "pece: " << shown(keptSetText(kept)) << "\n";
        if (dated.pruneBusy)
            c.err << "pece: " << pruneBusyText() << "\n";
        return status;
    }
    // --keep without --dated is a usage error.
    if (keep >= 0)
        return usage(c, QStringLiteral("--keep は --dated と一緒に指定して下さい"), QStringLiteral("backup"));
    // Clearing removes only what backups put there; anything else in the
    // folder is the user's, and a command line cannot ask about it.
    // (A record that cannot be read is the backup's to refuse, and say why.)
    if (const BackupFolder seen = inspectBackupFolder(folder); clear && !seen.recordRefused && !seen.others.isEmpty())
        return failed(c, QStringLiteral("%1 にはバックアップが置いたものではないファイルがあります（%2）: 消去しませんでした。"
                                        "--clear を付けずにバックアップするか、専用のフォルダにバックアップして下さい")
                             .arg(folder, seen.others.mid(0, 5).join(QStringLiteral("、"))));
    // With --clear, this line is reached only when the folder holds nothing else, or when its
    // record was refused and the backup is left to say why.
    const RunResult result =
        backupDevice(c.link, folder, clear, [&c](const QString& name) { tellProgress(c, name); }, c.run);
    return outcomeStatus(c, result, true, folder);
}

int restore(Context& c, const Words& words)
{
    const QString folder = words.plain.first();
    if (folder.isEmpty())
        return usage(c, QStringLiteral("restore にはリストアするフォルダを指定して下さい"), QStringLiteral("restore"));
    if (!QFileInfo(folder).isDir())
        return failed(c, QStringLiteral("%1: フォルダがありません").arg(folder));
    // --dry-run changes nothing but exits failed whenever the real run would fail or leave files
    // out.
    if (words.flags.contains(QStringLiteral("--dry-run"))) {
        // What it would do, and nothing done.
        const RestorePlan plan = planRestore(c.link, folder, words.flags.contains(QStringLiteral("--keep-startup")),
                                             words.flags.contains(QStringLiteral("--clear")), c.run);
        if (!plan.connected)
            return failed(c, kNotConnected);
        if (plan.cancelled)
            return stoppedStatus(c, {});
        // The plan goes to stdout even when a problem follows, so the reader sees what was found.
        c.out << printableText(restorePlanText(plan).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), true) << "\n";
        // A problem means no restore would run at all; it is checked before a shortfall and before
        // left-out files.
        if (!plan.problem.isEmpty())
            return failed(c, QString(plan.problem).replace(QStringLiteral("\r\n"), QStringLiteral(": ")) +
                                 QStringLiteral(": このリストアは行われません"));
        // The run would go and fail part-way, or leave files out: the same exit status as it would give.
        if (!plan.shortfall.isEmpty())
            return failed(c, QString(plan.shortfall).replace(QStringLiteral("\r\n"), QStringLiteral(": ")) +
                                 QStringLiteral(": 一部のファイルは転送できません"));
        // Hidden or unrecorded files would be left out of the restore, and that also exits failed.
        if (!plan.hidden.isEmpty() || !plan.unrecorded.isEmpty())
            return failed(c, leftOutText(plan.hidden, plan.unrecorded).replace(QStringLiteral("\r\n"), QStringLiteral(": ")));
        return kPeceOk;
    }
    // The real run takes the same two switches as the dry-run plan.
    const RunResult result =
        restoreDevice(c.link, folder, words.flags.contains(QStringLiteral("--keep-startup")),
                      words.flags.contains(QStringLiteral("--clear")), [&c](const QString& name) { tellProgress(c, name); },
                      c.run);
    return outcomeStatus(c, result, false, folder);
}

int listSets(Context& c, const Words& words)
{
    const QString folder = words.plain.first();
    if (!QFileInfo(folder).isDir())
        return failed(c, QStringLiteral("%1: フォルダがありません").arg(folder));
    // One tab-separated line per set in listBackupSets order, newest first: name, time as
    // yyyy-MM-dd HH:mm:ss, file count, byte count. A folder with no sets prints nothing and exits
    // ok.
    for (const BackupSet& set : listBackupSets(folder))
        c.out << shown(set.name) << "\t" << set.when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << "\t" << set.files << "\t"
              << set.bytes << "\n";
    return kPeceOk;
}

int verify(Context& c, const Words& words)
{
    const QString folder = words.plain.first();
    if (!QFileInfo(folder).isDir())
        return failed(c, QStringLiteral("%1: フォルダがありません").arg(folder));
    const SetCheck check = verifyBackupSet(folder);
    // Every changed, missing and extra file goes to stdout with a tab-separated tag, before any
    // verdict is given.
    for (const QString& name : check.changed)
        c.out << "changed\t" << shown(name) << "\n";
    for (const QString& name : check.missing)
        c.out << "missing\t" << shown(name) << "\n";
    for (const QString& name : check.extra)
        c.out << "extra\t" << shown(name) << "\n";
    // The verdicts come in this order: a mismatch fails first, then a missing record, then files
    // kept without size and checksum. Only when all three pass is the checked count printed.
    if (!check.ok())
        return failed(c, setCheckText(check, folder).replace(QStringLiteral("\r\n"), QStringLiteral(": ")));
    // Nothing vouched for is not "verified": a script must not read it so.
    if (!check.recorded)
        return failed(c, QStringLiteral("%1: 照合用の記録がないため、照合するものがありません（古い版のバックアップか、バックアップではありません）")
                             .arg(folder));
    if (check.unsummed > 0)
        return failed(c, QStringLiteral("%1: %2 個のファイルは記録にサイズとSHA-256がないため、照合できません（古い版のバックアップです）")
                             .arg(folder)
                             .arg(check.unsummed));
    c.out << shown(QStringLiteral("%1: %2 個のファイルは保存したときのままです").arg(folder).arg(check.checked)) << "\n";
    // Extra files leave the exit status ok; they only add a note on stderr.
    if (!check.extra.isEmpty())
        c.err << "pece: " << shown(extraFilesText(check.extra)) << "\n";
    return kPeceOk;
}

// Built once, on the first call. Each row gives name, synopsis, help, switches, takesOutputFolder,
// minWords, maxWords and the function to run; runPece finds names in it, and overview lists the
// synopses in this order.
const QList<Command>& commands()
{
    static const QList<Command> all = {
        {"version", "pece version", "Shows the BIOS version of the connected device.", {}, false, 0, 0, showVersion},
        {"ls", "pece ls [-l]",
         "Lists the device's files. With -l, each with its size in bytes, then the free space.", {"-l"}, false, 0, 0,
         listFiles},
        {"get", "pece get NAME... [-o DIR]",
         "Copies device files into DIR (default: the current folder). A file lands under its name only when whole.",
         {}, true, 1, -1, getFiles},
        {"put", "pece put FILE...",
         "Sends PC files to the device, each under its file name in lower case.", {}, false, 1, -1, putFiles},
        {"rm", "pece rm NAME...", "Deletes device files.", {}, false, 1, -1, removeFiles},
        {"run", "pece run NAME", "Starts a program image (NAME.pex) that is on the device.", {}, false, 1, 1, runFile},
        {"send", "pece send APP",
         "Sends an app's whole file set: APP is its info file (.mki), file-set list (.pfs) or program image (.pex).\n"
         "Refused, as in the window, when the device's BIOS is too old, a file is missing or there is no room.",
         {}, false, 1, 1, sendAppFiles},
        {"time", "pece time",
         "Sets the device's clock to the PC's when the next minute begins (waits up to a minute).", {}, false, 0, 0,
         setClock},
        {"backup", "pece backup DIR [--clear | --dated [--keep=N]]",
         "Copies every device file into DIR (made when missing), put in place only when all came across.\n"
         "--clear removes what earlier backups put there and the device no longer has; it refuses a DIR that\n"
         "holds anything else. --dated puts each backup in a new set DIR/YYYY-MM-DD_HHMMSS/ and prints its\n"
         "folder; --keep=N (1 or more) then keeps the newest N sets, the new one among them, by the time each\n"
         "was made, and removes older ones that a backup made, that hold nothing else and whose files are\n"
         "still what their record says. Without --keep every set stays.",
         {"--clear", "--dated", "--keep=N"}, false, 1, 1, backUp},
        {"backups", "pece backups DIR",
         "Lists the dated sets in DIR, newest first: folder, date, files and bytes, separated by tabs.", {}, false,
         1, 1, listSets},
        {"restore", "pece restore DIR [--clear] [--keep-startup] [--dry-run]",
         "Sends every file of DIR to the device, in name order. --clear first deletes the device's files (all but\n"
         "startup.pex), and only when DIR holds something to restore and all of it fits; --keep-startup leaves\n"
         "DIR's startup.pex out. --dry-run says what would be added, replaced, deleted and left as it is, and\n"
         "changes nothing.",
         {"--clear", "--keep-startup", "--dry-run"}, false, 1, 1, restore},
        {"verify", "pece verify DIR",
         "Checks a backup in DIR against the sizes and checksums its backup recorded; names each file that\n"
         "changed or went missing, and a record that cannot be read whole (exit status 1). A folder with no\n"
         "record, or one that keeps no checksums, has nothing to verify (exit status 1). Files the record does\n"
         "not name are listed as extra: a restore leaves them out. A restore makes the same check first.",
         {}, false, 1, 1, verify},
    };
    return all;
}

QString overview()
{
    QString text = QStringLiteral(
        "Usage: pece [--library FILE] COMMAND [ARGS...]\n"
        "The P/ECE (or the virtual device pece-emu) from the command line.\n\n"
        "--library FILE  the real device's library: when no device answers, pece starts pece-bridge\n"
        "                with it and ends it before it exits. Without it, the library set in MOKUREN.INI\n"
        "                ([DEVICE] LIBRARY, as 環境設定 sets it), if any.\n\nCommands:\n");
    // One synopsis line per command, in table order.
    for (const Command& command : commands())
        text += QStringLiteral("  %1\n").arg(command.synopsis);
    text += QStringLiteral(
        "\n'pece COMMAND --help' tells more. \"--\" ends the options: 'pece get -- -rf' gets the file -rf.\n"
        "Exit status: 0 done, 1 a device operation failed\n"
        "(the device's error on stderr), 2 a wrong command line.\n");
    return text;
}

QString commandHelp(const Command& command)
{
    return QStringLiteral("Usage: %1\n%2\n").arg(command.synopsis, command.help);
}

}  // namespace

// Draws a 20-cell bar followed by counts and KiB rounded up. For example, a fraction of 0.42 fills
// int(0.42*20+0.5) = int(8.9) = 8 cells, and 1025 bytes show as 2 KiB.
QString progressBarText(const Progress::State& state)
{
    constexpr int kWidth = 20;
    const int filled = std::clamp(int(state.fraction() * kWidth + 0.5), 0, kWidth);
    const auto kib = [](qint64 bytes) { return QString::number((bytes + 1023) / 1024); };
    QString text = QStringLiteral("[%1%2] %3/%4 ファイル  %5/%6 KiB")
                       .arg(QString(filled, u'#'), QString(kWidth - filled, u'-'))
                       .arg(state.filesDone)
                       .arg(state.filesTotal)
                       .arg(kib(state.bytesDone), kib(state.bytesTotal));
    // The speed appears only after some time has passed and some bytes are done: 2,048,000 bytes
    // in 4000 ms gives 2048000*1000/1024/4000 = 500.0 KiB/s.
    if (state.elapsedMs > 0 && state.bytesDone > 0)
        text += QStringLiteral("  %1 KiB/s").arg(double(state.bytesDone) * 1000.0 / 1024.0 / double(state.elapsedMs), 0, 'f', 1);
    return text;
}

int runPece(const QStringList& givenArguments, QTextStream& out, QTextStream& err, bool progress, Progress& run)
{
    // The link starts with no bridge, so usage errors about --library still have streams to write
    // to.
    Context c{out, err, progress, DeviceLink(), run, false, nullptr};
    QStringList arguments = givenArguments;
    std::optional<QString> library;
    // Only the first argument may be --library, either as "--library FILE" or as "--library=FILE".
    // An empty file name is a usage error in both forms.
    if (!arguments.isEmpty() && arguments.first() == QLatin1String("--library")) {
        if (arguments.size() < 2 || arguments[1].isEmpty())
            return usage(c, QStringLiteral("--library にはP/ECEのライブラリのファイルを指定して下さい"));
        library = arguments[1];
        arguments = arguments.mid(2);
    } else if (!arguments.isEmpty() && arguments.first().startsWith(QLatin1String("--library="))) {
        library = arguments.first().section(u'=', 1);
        arguments = arguments.mid(1);
        if (library->isEmpty())
            return usage(c, QStringLiteral("--library にはP/ECEのライブラリのファイルを指定して下さい"));
    }
    // Without the switch, the library comes from the device-library key of the settings file; an
    // empty value means no bridge is started.
    if (!library)
        library = readIni(settingkeys::kDeviceLibrary.section, settingkeys::kDeviceLibrary.key, QString(), settingsFilePath());
    // The bridge pece starts lives for this one command: it is ended before
    // pece returns, also after Ctrl+C.
    if (!library->isEmpty()) {
        c.bridge = std::make_shared<BridgeStarter>(*library);
        c.link = c.link.startingBridge(c.bridge);
    }
    // Made after the bridge is started and before any later return, so every return from here on
    // closes the bridge.
    const auto endBridge = qScopeGuard([&c] {
        if (c.bridge)
            c.bridge->close();
    });
    if (arguments.isEmpty())
        return usage(c, QStringLiteral("コマンドを指定して下さい"));
    const QString& first = arguments.first();
    if (first == QLatin1String("--help") || first == QLatin1String("-h")) {
        out << overview();
        return kPeceOk;
    }
    if (first == QLatin1String("--version") || first == QLatin1String("-v")) {
        out << "pece " << versionNumberText() << "\n";
        return kPeceOk;
    }
    QString name = first;
    QStringList rest = arguments.mid(1);
    // "help NAME" is rewritten as "NAME --help" so the option loop prints that command's help;
    // "help" alone prints the overview.
    if (name == QLatin1String("help")) {
        if (rest.isEmpty()) {
            out << overview();
            return kPeceOk;
        }
        name = rest.first();
        rest = {QStringLiteral("--help")};
    }
    const auto found = std::find_if(commands().cbegin(), commands().cend(),
                                    [&](const Command& command) { return command.name == name; });
    if (found == commands().cend())
        return usage(c, QStringLiteral("「%1」というコマンドはありません").arg(name));
    const Command& command = *found;

    Words words;
    bool optionsEnd = false;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QString& word = rest[i];
        // After "--", every word is plain, including "-h", "-o" and "--".
        if (!optionsEnd && word == QLatin1String("--")) {
            optionsEnd = true;
        } else if (!optionsEnd && (word == QLatin1String("--help") || word == QLatin1String("-h"))) {
            out << commandHelp(command);
            return kPeceOk;
        } else if (!optionsEnd && command.takesOutputFolder && word == QLatin1String("-o")) {
            if (i + 1 >= rest.size())
                return usage(c, QStringLiteral("-o にはフォルダを指定して下さい"), name);
            words.outputFolder = rest[++i];
        } else if (!optionsEnd && word.startsWith(u'-') && word.size() > 1) {
            // A switch listed as "--name=N" takes a whole number.
            const QString numbered = word.section(u'=', 0, 0) + QStringLiteral("=N");
            bool number = false;
            // For example, backup's "--keep=3" maps to the listed "--keep=N" and reads as 3, while
            // "--keep=x" or "--keep=-1" is refused. A word with "=" whose "=N" form is not listed
            // falls through to the exact match.
            if (word.contains(u'=') && command.switches.contains(numbered)) {
                const int value = word.section(u'=', 1).toInt(&number);
                if (!number || value < 0)
                    return usage(c, QStringLiteral("%1 には 0 以上の数を指定して下さい").arg(word.section(u'=', 0, 0)), name);
            } else if (!command.switches.contains(word)) {
                // A name that starts with "-" is reached after "--": say so where names are taken.
                const QString hint = command.maxWords == 0 ? QString()
                                     : QStringLiteral("（%1 という名前なら、その前に -- を置いて下さい: pece %2 -- %1）").arg(word, name);
                // Commands that take no words (maxWords 0) get no hint about "--".
                return usage(c, QStringLiteral("%1 には %2 を指定できません").arg(name, word) + hint, name);
            }
            words.flags << word;
        } else {
            // A lone "-" is a plain word, since a switch needs more than one character.
            words.plain << word;
        }
    }
    const qsizetype count = words.plain.size();
    // A maxWords of -1 leaves the count unbounded above.
    if (count < command.minWords || (command.maxWords >= 0 && count > command.maxWords))
        return usage(c, QStringLiteral("使い方: %1").arg(command.synopsis), name);
    return command.run(c, words);
}
