/*
 * Turns transfer outcomes into error boxes for the user. A refused send gets one message naming
 * the path and why, and nothing else is shown; otherwise each failure gets its own box, in the
 * outcome's order.
 */
#include "device/devicereport.h"

#include "common/uiservices.h"

namespace {

QString refusalText(const SendRefusal& refused)
{
    QString why;
    // A bad name other than TooLong, such as one with a space or a control character, falls to the
    // general wording about unusable characters.
    if (refused.why == SendRefusal::Why::NotAFile)
        why = QStringLiteral("はファイルではないため転送できません");
    else if (refused.nameProblem == DeviceNameProblem::TooLong)
        why = QStringLiteral("はファイル名が長すぎるため転送できません（P/ECEのファイル名は%1バイトまで）").arg(kDeviceNameBytes);
    else
        why = QStringLiteral("はP/ECEのファイル名に使えない文字を含むため転送できません");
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
        showMessage(failure.result > 1000 ? deviceErrorText(failure.result)
                                          : deviceResultText(failure.result) + QStringLiteral("\r\n") + failure.file,
                    MsgIcon::Critical, MsgButtons::Ok, 1, owner);
    }
}

void showDeleteOutcome(const TransferOutcome& outcome, bool withNames, QWidget* owner)
{
    for (const FileFailure& failure : outcome.failed) {
        // Failures that are not the device's own errors show nothing here.
        if (failure.result <= 1000)
            continue;
        showMessage(deviceErrorText(failure.result) + (withNames ? QStringLiteral("\r\n") + failure.file : QString()),
                    MsgIcon::Critical, MsgButtons::Ok, 1, owner);
    }
}
