/*
 * Checks targets and addresses before handing them to the installed UI services' openUrl;
 * shellOpen also explains each refusal or handler failure in a message box.
 */
#include "ui/common/shellopen.h"

#include "common/shelltarget.h"
#include "ui/common/uiservices.h"

#include <QUrl>

bool openWebAddress(const QString& address)
{
    const QUrl url = webAddressUrl(address);
    // An address that yields no valid URL is never handed on.
    if (!url.isValid())
        return false;
    return uiServices().openUrl(url);
}

bool openMailAddress(const QString& address)
{
    const QUrl url = mailAddressUrl(address);
    if (!url.isValid())
        return false;
    return uiServices().openUrl(url);
}

bool shellOpen(const QString& target, QWidget* owner)
{
    const ShellTarget found = shellTarget(target);
    QString why;
    switch (found.refusal) {
    case ShellTarget::Refusal::None:
        if (uiServices().openUrl(found.url))
            return true;
        // The target was allowed, but nothing on the desktop opened it.
        why = QStringLiteral("\r\nを開けませんでした（開くためのプログラムがこのデスクトップにありません）");
        break;
    case ShellTarget::Refusal::Missing: why = QStringLiteral("\r\nが見つかりません"); break;
    case ShellTarget::Refusal::Program: why = QStringLiteral("\r\nはプログラムのため開きません"); break;
    case ShellTarget::Refusal::NotAnAddress: why = QStringLiteral("\r\nは開けません"); break;
    }
    // The target goes on one line and the reason on the next, with one OK button.
    showMessage(target + why, MsgIcon::Exclamation, MsgButtons::Ok, 1, owner);
    return false;
}
