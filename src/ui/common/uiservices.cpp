/*
 * Holds the process-wide UiServices pointer and falls back to a silent implementation that returns
 * default answers and empty results. It also builds the program's standard message texts. Every
 * message goes through showTitledMessage, which strips control characters from the text and detail
 * before messageBox sees them.
 */
#include "ui/common/uiservices.h"

#include "common/cp932.h"
#include "common/ini.h"
#include "common/printable.h"
#include "common/programversion.h"

#include <QList>

namespace {

class FallbackUi final : public UiServices {
public:
    MsgAnswer messageBox(QWidget*, const MessageRequest& request) override
    {
        QList<MsgAnswer> answers = answersOf(request.buttons);
        // defaultButton is 1-based; a value outside the set answers with the first button, so 4
        // with OkCancel gives Ok.
        int index = request.defaultButton - 1;
        // answersOf never returns an empty list, so front() always has a value.
        return index >= 0 && index < answers.size() ? answers[index] : answers.front();
    }
    // Dialogs act as cancelled, nothing opens, and a form's result is 0, which is
    // QDialog::Rejected.
    QString fileDialog(QWidget*, const QString&, const QString&, bool) override { return {}; }
    QString browseFolder(QWidget*, const QString&, const QString&) override { return {}; }
    bool openUrl(const QUrl&) override { return false; }
    int execDialog(QDialog&) override { return 0; }
};

FallbackUi fallback;
// Not owned; set by setUiServices.
UiServices* installed = nullptr;

}  // namespace

QList<MsgAnswer> answersOf(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::Ok: return {MsgAnswer::Ok};
    case MsgButtons::OkCancel: return {MsgAnswer::Ok, MsgAnswer::Cancel};
    case MsgButtons::AbortRetryIgnore: return {MsgAnswer::Abort, MsgAnswer::Retry, MsgAnswer::Ignore};
    case MsgButtons::YesNoCancel: return {MsgAnswer::Yes, MsgAnswer::No, MsgAnswer::Cancel};
    case MsgButtons::YesNo: return {MsgAnswer::Yes, MsgAnswer::No};
    case MsgButtons::RetryCancel: return {MsgAnswer::Retry, MsgAnswer::Cancel};
    }
    // Reached only for a value outside the enum's named cases.
    return {MsgAnswer::Ok};
}

UiServices& uiServices() { return installed ? *installed : fallback; }

void setUiServices(UiServices* services) { installed = services; }

MsgAnswer showMessage(const QString& text, MsgIcon icon, MsgButtons buttons, int defaultButton, QWidget* owner)
{
    // Titled with kAppTitle, with no detail.
    return showTitledMessage(text, kAppTitle, icon, buttons, defaultButton, owner);
}

MsgAnswer showTitledMessage(const QString& text, const QString& title, MsgIcon icon, MsgButtons buttons,
                       int defaultButton, QWidget* owner, const QString& detail)
{
    // Names in a message may come from a device or a folder: no control character reaches the box.
    return uiServices().messageBox(owner, MessageRequest{title, printableText(text, true), icon, buttons,
                                                         defaultButton, printableText(detail, true)});
}

QStringList UiServices::openFiles(QWidget* owner, const QString& filter)
{
    // Gives one file at most, from the single-file open dialog with no initial name.
    const QString file = fileDialog(owner, filter, QString(), false);
    return file.isEmpty() ? QStringList() : QStringList{file};
}

QString writeFailureText(const QString& file)
{
    return file + QStringLiteral("\r\n") + QStringLiteral("への書き込みに失敗しました");
}

QString writeFailureDetail()
{
    // The write is whole or none: the file is as it was before the change.
    const QString why = lastIniWriteError();
    // The reason line appears only when lastIniWriteError gave a non-empty reason; the advice
    // after it always follows.
    return (why.isEmpty() ? QString() : QStringLiteral("理由: ") + why + QStringLiteral("\r\n")) +
           QStringLiteral("この変更はファイルに保存されていません。"
                          "フォルダに書き込めるか、ディスクに空きがあるかを確かめて下さい");
}

void showWriteFailure(const QString& file, QWidget* owner)
{
    // Its only button is the default, with the reason as the detail.
    showDetailedMessage(writeFailureText(file), writeFailureDetail(), MsgIcon::Exclamation, MsgButtons::Ok, 1, owner);
}

QString notStorableText(const QString& path)
{
    return path + QStringLiteral("\r\nには設定ファイルに書けない文字（シフトJISにない文字）があるため、登録出来ません");
}

bool checkStorable(const QString& path, QWidget* owner)
{
    // Any path that cp932::holds rejects is refused with a box that names the path.
    if (cp932::holds(path))
        return true;
    showMessage(notStorableText(path), MsgIcon::Exclamation, MsgButtons::Ok, 1, owner);
    return false;
}

MsgAnswer showDetailedMessage(const QString& text, const QString& detail, MsgIcon icon, MsgButtons buttons,
                              int defaultButton, QWidget* owner)
{
    return showTitledMessage(text, kAppTitle, icon, buttons, defaultButton, owner, detail);
}
