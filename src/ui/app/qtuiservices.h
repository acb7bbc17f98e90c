#pragma once
#include "ui/common/uiservices.h"

// Nobody to answer (the program takes a picture of itself and ends): every box
// goes to stderr instead and takes its default answer, no dialog waits, and
// told() says whether anything had to be said.
class UnattendedUiServices final : public UiServices {
public:
    MsgAnswer messageBox(QWidget* owner, const MessageRequest& request) override;
    QString fileDialog(QWidget*, const QString&, const QString&, bool) override { return {}; }
    QString browseFolder(QWidget*, const QString&, const QString&) override { return {}; }
    bool openUrl(const QUrl&) override { return true; }
    int execDialog(QDialog& dialog) override;
    bool told() const { return told_; }

private:
    bool told_ = false;
};

// The real dialogs.
class QtUiServices final : public UiServices {
public:
    MsgAnswer messageBox(QWidget* owner, const MessageRequest& request) override;
    QString fileDialog(QWidget* owner, const QString& filter, const QString& initialName, bool save) override;
    QStringList openFiles(QWidget* owner, const QString& filter) override;
    QString browseFolder(QWidget* owner, const QString& title, const QString& initialFolder) override;
    bool openUrl(const QUrl& url) override;
    int execDialog(QDialog& dialog) override;
};
