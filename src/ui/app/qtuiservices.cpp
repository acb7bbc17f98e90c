/*
 * Turns the program's message-box and dialog requests into Qt dialogs, or, in
 * UnattendedUiServices, into one stderr line with no dialog waiting. Both messageBox versions
 * expand request.buttons through answersOf and read defaultButton as a one-based position in that
 * list. The helpers in the anonymous namespace map the program's answer and icon enums onto Qt's.
 */
#include "ui/app/qtuiservices.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

#include <cstdio>

namespace {

QMessageBox::StandardButton standardButton(MsgAnswer answer)
{
    switch (answer) {
    case MsgAnswer::Ok: return QMessageBox::Ok;
    case MsgAnswer::Cancel: return QMessageBox::Cancel;
    case MsgAnswer::Abort: return QMessageBox::Abort;
    case MsgAnswer::Retry: return QMessageBox::Retry;
    case MsgAnswer::Ignore: return QMessageBox::Ignore;
    case MsgAnswer::Yes: return QMessageBox::Yes;
    case MsgAnswer::No: return QMessageBox::No;
    }
    // Reached only for a value outside the listed enumerators; such a value shows as Ok.
    return QMessageBox::Ok;
}

QMessageBox::Icon standardIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::None: return QMessageBox::NoIcon;
    case MsgIcon::Critical: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::Exclamation: return QMessageBox::Warning;
    case MsgIcon::Information: return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

MsgAnswer QtUiServices::messageBox(QWidget* owner, const MessageRequest& request)
{
    QMessageBox box(standardIcon(request.icon), request.title, request.text, QMessageBox::NoButton, owner);
    const QList<MsgAnswer> answers = answersOf(request.buttons);
    for (MsgAnswer a : answers)
        box.addButton(standardButton(a));
    // defaultButton counts from one: with Yes, No, Cancel, a default of 2 gives index 1, No; 0 or
    // less becomes the first button, and an index past the end also falls back to the first
    // through QList::value.
    int index = request.defaultButton - 1;
    box.setDefaultButton(standardButton(answers.value(index >= 0 ? index : 0, answers.front())));
    if (!request.detail.isEmpty())
        box.setInformativeText(request.detail);
    // exec returns the StandardButton that was clicked, so it is matched back to the answer that
    // added it.
    int chosen = box.exec();
    for (MsgAnswer a : answers)
        if (chosen == standardButton(a))
            return a;
    // Closed without a button: Cancel where there is one, as Windows answers.
    return answers.contains(MsgAnswer::Cancel) ? MsgAnswer::Cancel : answers.back();
}

QString QtUiServices::fileDialog(QWidget* owner, const QString& filter, const QString& initialName, bool save)
{
    // Qt's own dialog matches patterns without regard to case, as Windows users expect.
    const auto options = QFileDialog::DontUseNativeDialog;
    return save ? QFileDialog::getSaveFileName(owner, QString(), initialName, filter, nullptr, options)
                : QFileDialog::getOpenFileName(owner, QString(), initialName, filter, nullptr, options);
}

QStringList QtUiServices::openFiles(QWidget* owner, const QString& filter)
{
    return QFileDialog::getOpenFileNames(owner, QString(), QString(), filter, nullptr, QFileDialog::DontUseNativeDialog);
}

QString QtUiServices::browseFolder(QWidget* owner, const QString& title, const QString& initialFolder)
{
    // Unlike the file pickers, the folder picker is not forced to Qt's own dialog; ShowDirsOnly
    // hides files.
    return QFileDialog::getExistingDirectory(owner, title, initialFolder, QFileDialog::ShowDirsOnly);
}

bool QtUiServices::openUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

int QtUiServices::execDialog(QDialog& dialog) { return dialog.exec(); }

MsgAnswer UnattendedUiServices::messageBox(QWidget*, const MessageRequest& request)
{
    told_ = true;
    // The detail follows the text after one space, and line breaks such as those in
    // SettingsDialog's messages become spaces, so each box is one stderr line.
    QString text = request.detail.isEmpty() ? request.text : request.text + QStringLiteral(" ") + request.detail;
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    std::fprintf(stderr, "mokuren: %s\n", text.toLocal8Bit().constData());
    const QList<MsgAnswer> answers = answersOf(request.buttons);
    const int index = request.defaultButton - 1;
    // Same one-based rule as the real box: 2 of Yes, No gives No; anything out of range gives the
    // first.
    return index >= 0 && index < answers.size() ? answers[index] : answers.front();
}

int UnattendedUiServices::execDialog(QDialog& dialog)
{
    // Rejected is also what a caller gets from a dialog left through キャンセル.
    told_ = true;
    std::fprintf(stderr, "mokuren: %s needs an answer; nobody is there to give one\n",
                 dialog.windowTitle().toLocal8Bit().constData());
    return QDialog::Rejected;
}
