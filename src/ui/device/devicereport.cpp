#include "ui/device/devicereport.h"

#include "common/pubfnc.h"
#include "ui/common/uiservices.h"

namespace {

QString refusalText(const SendRefusal& refused)
{
    const QString why = refused.why == SendRefusal::Why::NotAFile
                            ? QStringLiteral("はファイルではないため転送できません")
                            : QStringLiteral("はP/ECEに転送できません。") + deviceNameRefusalText(deviceNameFor(refused.path));
    return refused.path + QStringLiteral("\r\n") + why + QStringLiteral("\r\nファイルは転送されませんでした");
}

}  // namespace

void showSendOutcome(const TransferOutcome& outcome, QWidget* owner)
{
    if (outcome.refused) {
        showMessage(refusalText(*outcome.refused), MsgIcon::Critical, MsgButtons::Ok, 1, owner);
        return;
    }
    for (const FileFailure& failure : outcome.failed) {
        // The device's own errors read as they always have; anything else names the file.
        showMessage(failure.result.isDeviceError() ? deviceErrorText(failure.result)
                                          : deviceResultText(failure.result) + QStringLiteral("\r\n") + failure.file,
                    MsgIcon::Critical, MsgButtons::Ok, 1, owner);
    }
}

void showDeleteOutcome(const TransferOutcome& outcome, bool withNames, QWidget* owner)
{
    for (const FileFailure& failure : outcome.failed) {
        if (!failure.result.isDeviceError())
            continue;
        showMessage(deviceErrorText(failure.result) + (withNames ? QStringLiteral("\r\n") + failure.file : QString()),
                    MsgIcon::Critical, MsgButtons::Ok, 1, owner);
    }
}

void showStoppedOutcome(const TransferOutcome& outcome, bool sending, QWidget* owner)
{
    QStringList done = outcome.done;
    if (sending)
        done = sentNames(outcome);
    QString text = sending ? QStringLiteral("転送を中止しました") : QStringLiteral("削除を中止しました");
    if (!done.isEmpty())
        text += (sending ? QStringLiteral("\r\n転送したファイル: ") : QStringLiteral("\r\n削除したファイル: ")) +
                someNames(done);
    if (!outcome.notTried.isEmpty())
        text += (sending ? QStringLiteral("\r\n転送しなかったファイル: ") : QStringLiteral("\r\n残したファイル: ")) +
                someNames(outcome.notTried);
    showMessage(text, MsgIcon::Information, MsgButtons::Ok, 1, owner);
}

void showSendAppStopped(const SendAppOutcome& outcome, QWidget* owner)
{
    QString text = QStringLiteral("転送を中止しました");
    text += outcome.replaced.isEmpty()
                ? QStringLiteral("\r\nこの転送で加えたファイルは消して、P/ECEは転送の前のままです")
                : QStringLiteral("\r\nこの転送で加えたファイルは消しました。前からあって置き換えたファイル: ") +
                      someNames(outcome.replaced);
    if (!outcome.notTakenBack.isEmpty())
        text += QStringLiteral("\r\n消せなかったファイル（P/ECEに残っています）: ") + someNames(outcome.notTakenBack);
    showMessage(text, outcome.notTakenBack.isEmpty() ? MsgIcon::Information : MsgIcon::Exclamation, MsgButtons::Ok, 1,
                owner);
}
