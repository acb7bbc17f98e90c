/*
 * Stands in for the UI services in tests: the constructor installs this object and the destructor
 * uninstalls it, so it serves exactly its own lifetime. Each prompt records its request, then
 * takes the front of its queue; when the queue is empty it falls back to a default answer.
 */
#include "ui/support/fakeui.h"

FakeUi::FakeUi() { setUiServices(this); }

FakeUi::~FakeUi() { setUiServices(nullptr); }

MsgAnswer FakeUi::messageBox(QWidget*, const MessageRequest& request)
{
    shown.push_back(request);
    if (whileShown)
        whileShown(request);
    if (!answers.empty()) {
        MsgAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    QList<MsgAnswer> choices = answersOf(request.buttons);
    // The default button counts from 1, so defaultButton 2 picks the second choice; 0 or a number
    // past the end gives index -1 or out of range, and the first choice is returned instead.
    return choices.value(request.defaultButton - 1, choices.front());
}

QString FakeUi::fileDialog(QWidget*, const QString& filter, const QString& initialName, bool save)
{
    fileRequests.push_back({filter, initialName, save});
    if (files.empty())
        return {};
    QString f = files.front();
    files.pop_front();
    return f;
}

QStringList FakeUi::openFiles(QWidget* owner, const QString& filter)
{
    if (fileLists.empty())
        return UiServices::openFiles(owner, filter);
    fileRequests.push_back({filter, QString(), false});
    QStringList chosen = fileLists.front();
    fileLists.pop_front();
    return chosen;
}

QString FakeUi::browseFolder(QWidget*, const QString& title, const QString& initialFolder)
{
    folderRequests.push_back({title, initialFolder});
    if (folders.empty())
        return {};
    QString f = folders.front();
    folders.pop_front();
    return f;
}

bool FakeUi::openUrl(const QUrl& url)
{
    opened.push_back(url);
    return desktopOpens;
}

int FakeUi::execDialog(QDialog& dialog)
{
    dialogTitles.push_back(dialog.windowTitle());
    if (dialogs.empty()) {
        // Rejecting the dialog keeps its own result in line with the returned code.
        dialog.reject();
        return QDialog::Rejected;
    }
    DialogDriver drive = std::move(dialogs.front());
    dialogs.pop_front();
    return drive(dialog);
}

QStringList FakeUi::shownTexts() const
{
    QStringList out;
    for (const MessageRequest& m : shown)
        out << m.text;
    return out;
}
