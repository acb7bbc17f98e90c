#pragma once
// Everything the program asks of the user through a standard box or dialog, and
// the shell's "open", goes through one seam. The program installs the Qt
// implementation; tests install one that answers from a queue and records what
// was shown, so no test ever waits on a real modal loop.
#include "common/texts.h"

#include <QString>
#include <QStringList>

class QDialog;
class QUrl;
class QWidget;


enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgButtons { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class MsgAnswer { Ok = 1, Cancel, Abort, Retry, Ignore, Yes, No };

struct MessageRequest {
    QString title;
    QString text;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
    int defaultButton = 1;  // 1-based position among the buttons, as on Windows
    QString detail;         // shown under the text (what a question is about), or empty
};

// The answer of each button of a set, in the order shown.
QList<MsgAnswer> answersOf(MsgButtons buttons);

class UiServices {
public:
    virtual ~UiServices() = default;

    virtual MsgAnswer messageBox(QWidget* owner, const MessageRequest& request) = 0;
    // filter is in Qt's form ("Text (*.a *.b);;Other (*)"); empty when cancelled.
    virtual QString fileDialog(QWidget* owner, const QString& filter, const QString& initialName, bool save) = 0;
    // Several files to open at once; none when cancelled. By default one,
    // through fileDialog.
    virtual QStringList openFiles(QWidget* owner, const QString& filter);
    virtual QString browseFolder(QWidget* owner, const QString& title, const QString& initialFolder) = 0;
    // Only called with targets the shell-open rules have already allowed.
    // False when nothing on this desktop opens it.
    virtual bool openUrl(const QUrl& url) = 0;
    // Runs one of our own modal forms; returns QDialog's result code.
    virtual int execDialog(QDialog& dialog) = 0;
};

// The installed services; a silent fallback that answers every box with its
// default button when none is installed.
UiServices& uiServices();
// Installs services (not owned); nullptr restores the fallback.
void setUiServices(UiServices* services);

// A message box titled MOKUREN.
MsgAnswer showMessage(const QString& text, MsgIcon icon, MsgButtons buttons = MsgButtons::Ok, int defaultButton = 1,
                 QWidget* owner = nullptr);
// A question whose text is followed by a detail: what it is about.
MsgAnswer showDetailedMessage(const QString& text, const QString& detail, MsgIcon icon, MsgButtons buttons,
                              int defaultButton, QWidget* owner = nullptr);
// The few boxes with a title of their own.
MsgAnswer showTitledMessage(const QString& text, const QString& title, MsgIcon icon, MsgButtons buttons,
                       int defaultButton, QWidget* owner = nullptr, const QString& detail = QString());

// "<file>\r\nへの書き込みに失敗しました": a settings or info file that did not
// take a change; the detail gives the reason the last INI write failed and
// says the change was not kept.
void showWriteFailure(const QString& file, QWidget* owner = nullptr);
// Its text and detail, for a report of many results.
QString writeFailureText(const QString& file);
QString writeFailureDetail();
// checkStorable's text for a path it refuses.
QString notStorableText(const QString& path);
// A path the settings file cannot hold (a character without a CP932 form),
// named when it is refused. Whether the path can be stored; when it cannot,
// the box has been shown.
bool checkStorable(const QString& path, QWidget* owner = nullptr);
