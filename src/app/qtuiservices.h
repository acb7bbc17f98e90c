/*
 * Implements the UI services interface with Qt's real widgets: message boxes, file and folder
 * dialogs, URL opening and running modal dialogs. Start-up installs one instance for the program
 * to use.
 */
#pragma once
#include "common/uiservices.h"

// The real dialogs.
class QtUiServices final : public UiServices {
public:
    MsgAnswer messageBox(QWidget* owner, const MessageRequest& request) override;
    QString fileDialog(QWidget* owner, const QString& filter, const QString& initialName, bool save) override;
    QString browseFolder(QWidget* owner, const QString& title, const QString& initialFolder) override;
    void openUrl(const QUrl& url) override;
    int execDialog(QDialog& dialog) override;
};
