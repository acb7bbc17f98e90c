/*
 * Turns the outcomes of device work into message boxes. adviceFor maps a result's kind, and for a
 * refusal its reason, to a hint for the user. deviceAdvice and sendCheckAdvice both go through it,
 * so a send the checks held back gets the same hint as one the device refused. showDeviceFailure
 * sets that hint under a given text. The outcome functions build one text for a whole run, or one
 * box per failed file, joining lines with \r\n.
 */
#include "ui/device/devicereport.h"

#include "common/texts.h"
#include "ui/common/uiservices.h"

namespace {

// Three lines: the path, why it was refused, and that nothing was sent; any refusal other than
// NotAFile appends what deviceNameRefusalText gives for the device name deviceNameFor finds in the
// path.
QString refusalText(const SendRefusal& refused)
{
    const QString why = refused.why == SendRefusal::Why::NotAFile
                            ? QStringLiteral("はファイルではないため転送できません")
                            : QStringLiteral("はP/ECEに転送できません。") + deviceNameRefusalText(deviceNameFor(refused.path));
    return refused.path + QStringLiteral("\r\n") + why + QStringLiteral("\r\nファイルは転送されませんでした");
}

}  // namespace

namespace {

// Empty means no hint: Done and Stopped need none, and a refusal of None or Other leaves nothing
// to suggest. The returns after each switch cover a value outside the listed cases.
QString adviceFor(DeviceResult::Kind kind, DeviceResult::Refusal refusal)
{
    using Kind = DeviceResult::Kind;
    using Refusal = DeviceResult::Refusal;
    switch (kind) {
    case Kind::Done: return {};
    case Kind::NoDevice:
        return QStringLiteral("P/ECEをつないでから、もう一度お試し下さい。仮想のP/ECEは pece-emu を起動して下さい");
    case Kind::NoAnswer: return QStringLiteral("P/ECEの電源とケーブルを確かめてから、もう一度お試し下さい");
    case Kind::LinkLost:
        return QStringLiteral("ケーブルを確かめてから、もう一度お試し下さい。P/ECEの中身は ←更新 (F5) で確かめられます");
    case Kind::PcWriteFailed: return QStringLiteral("PCのディスクの空きと、書き込めるフォルダかを確かめて下さい");
    case Kind::Unreadable:
        return QStringLiteral("P/ECEをつなぎ直してから、もう一度お試し下さい。続くときはP/ECEのソフトを確かめて下さい");
    case Kind::Stopped: return {};
    case Kind::Refused:
        switch (refusal) {
        case Refusal::Full: return QStringLiteral("P/ECEの要らないファイルを削除して空きを作ってから、もう一度お試し下さい");
        case Refusal::NoEntryFree:
            return QStringLiteral("P/ECEのファイル数が上限です。要らないファイルを削除してから、もう一度お試し下さい");
        case Refusal::BadName: return QStringLiteral("P/ECEが使える名前（24バイトまで、空白や : なし）に変えて下さい");
        case Refusal::NoSuchFile: return QStringLiteral("P/ECEの一覧を ←更新 (F5) で読み直して下さい");
        case Refusal::None:
        case Refusal::Other: return {};
        }
        return {};
    case Kind::Failed: return QStringLiteral("P/ECEをつなぎ直してから、もう一度お試し下さい");
    }
    return {};
}

}  // namespace

QString deviceAdvice(const DeviceResult& result) { return adviceFor(result.kind(), result.refusal()); }

// NotConnected, NoRoom and NoEntry borrow the device-result hints, so the wording matches;
// InvalidFiles and FilesMissing share one hint.
QString sendCheckAdvice(const SendCheck& check)
{
    using Problem = SendCheck::Problem;
    switch (check.problem) {
    case Problem::None: return {};
    case Problem::NotConnected: return adviceFor(DeviceResult::Kind::NoDevice, DeviceResult::Refusal::None);
    case Problem::BiosTooNew: return QStringLiteral("このアプリが求めるBIOSにP/ECEを更新すると転送できます");
    case Problem::InvalidFiles:
    case Problem::FilesMissing:
        return QStringLiteral("アプリのフォルダにファイルがそろっているか確かめて下さい。書庫から追加し直すと直ることがあります");
    case Problem::NoRoom: return adviceFor(DeviceResult::Kind::Refused, DeviceResult::Refusal::Full);
    case Problem::NoEntry: return adviceFor(DeviceResult::Kind::Refused, DeviceResult::Refusal::NoEntryFree);
    }
    return {};
}

void showDeviceFailure(const QString& text, const DeviceResult& result, QWidget* owner)
{
    showDetailedMessage(text, deviceAdvice(result), MsgIcon::Critical, MsgButtons::Ok, 1, owner);
}

void showSendOutcome(const TransferOutcome& outcome, QWidget* owner)
{
    // A refusal is the whole report: its box alone shows, and the failed list is not looked at.
    if (outcome.refused) {
        showMessage(refusalText(*outcome.refused), MsgIcon::Critical, MsgButtons::Ok, 1, owner);
        return;
    }
    // One box per failed file, in list order; an empty list shows nothing.
    for (const FileFailure& failure : outcome.failed) {
        // The device's own errors read as they always have; anything else names the file.
        showDeviceFailure(failure.result.isDeviceError()
                              ? deviceErrorText(failure.result)
                              : deviceResultText(failure.result) + QStringLiteral("\r\n") + failure.file,
                          failure.result, owner);
    }
}

void showDeleteOutcome(const TransferOutcome& outcome, bool withNames, QWidget* owner)
{
    for (const FileFailure& failure : outcome.failed) {
        // Any failure that is not a device error is passed over here.
        if (!failure.result.isDeviceError())
            continue;
        // Without withNames the box holds only the error text.
        showDeviceFailure(deviceErrorText(failure.result) + (withNames ? QStringLiteral("\r\n") + failure.file : QString()),
                          failure.result, owner);
    }
}

void showStoppedOutcome(const TransferOutcome& outcome, bool sending, QWidget* owner)
{
    QStringList done = outcome.done;
    // For a send the done list comes from sentNames rather than outcome.done.
    if (sending)
        done = sentNames(outcome);
    QString text = sending ? QStringLiteral("転送を中止しました") : QStringLiteral("削除を中止しました");
    // Each list line appears only when its list has names: a run stopped before any file ended has
    // just the heading and the not-tried line.
    if (!done.isEmpty())
        text += (sending ? QStringLiteral("\r\n転送したファイル: ") : QStringLiteral("\r\n削除したファイル: ")) +
                someNames(done);
    if (!outcome.notTried.isEmpty())
        text += (sending ? QStringLiteral("\r\n転送しなかったファイル: ") : QStringLiteral("\r\n残したファイル: ")) +
                someNames(outcome.notTried);
    showMessage(text, MsgIcon::Information, MsgButtons::Ok, 1, owner);
}

void showEndedBeforeStop(const TransferOutcome& outcome, bool sending, QWidget* owner)
{
    // Same choice of done list as showStoppedOutcome; there is no not-tried line, since the run
    // reached its end.
    const QStringList done = sending ? sentNames(outcome) : outcome.done;
    QString text = sending ? QStringLiteral("転送は中止する前に終わりました") : QStringLiteral("削除は中止する前に終わりました");
    if (!done.isEmpty())
        text += (sending ? QStringLiteral("\r\n転送したファイル: ") : QStringLiteral("\r\n削除したファイル: ")) +
                someNames(done);
    showMessage(text, MsgIcon::Information, MsgButtons::Ok, 1, owner);
}

void showSendAppStopped(const SendAppOutcome& outcome, QWidget* owner)
{
    QString text = QStringLiteral("転送を中止しました");
    // "As before" only when it is: a file that would not go again says otherwise.
    if (!outcome.replaced.isEmpty())
        text += QStringLiteral("\r\nこの転送で加えたファイルは消しました。前からあって置き換えたファイル: ") +
                someNames(outcome.replaced);
    else if (outcome.notTakenBack.isEmpty())
        text += QStringLiteral("\r\nこの転送で加えたファイルは消して、P/ECEは転送の前のままです");
    // Four cases: nothing replaced and nothing left gives the as-before line; replaced names give
    // their line instead; files left give their own line, after the replaced one if any, and
    // switch the icon to Exclamation.
    if (!outcome.notTakenBack.isEmpty())
        text += QStringLiteral("\r\n消せなかったファイル（P/ECEに残っています）: ") + someNames(outcome.notTakenBack);
    showMessage(text, outcome.notTakenBack.isEmpty() ? MsgIcon::Information : MsgIcon::Exclamation, MsgButtons::Ok, 1,
                owner);
}
