#include "ui/device/devicereport.h"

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
