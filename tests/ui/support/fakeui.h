#pragma once
// UI services for tests: answers come from queues, and everything shown is
// recorded. Installed for the lifetime of the object.
#include "ui/common/uiservices.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <deque>
#include <functional>
#include <vector>

class FakeUi final : public UiServices {
public:
    FakeUi();
    ~FakeUi() override;
    FakeUi(const FakeUi&) = delete;
    FakeUi& operator=(const FakeUi&) = delete;

    struct FileRequest {
        QString filter;
        QString initialName;
        bool save = false;
    };
    struct FolderRequest {
        QString title;
        QString initialFolder;
    };
    using DialogDriver = std::function<int(QDialog&)>;

    // Next answers; a box with no queued answer gets its default button.
    std::deque<MsgAnswer> answers;
    std::deque<QString> files;
    // Answers to a choice of several files; when none is queued, one from files.
    std::deque<QStringList> fileLists;
    std::deque<QString> folders;
    // Each drives one modal form of ours and returns its result code.
    std::deque<DialogDriver> dialogs;

    // Called with each box before it is answered: what happens meanwhile elsewhere.
    std::function<void(const MessageRequest&)> whileShown;
    std::vector<MessageRequest> shown;
    // The texts of the boxes shown, in order.
    QStringList shownTexts() const;
    std::vector<FileRequest> fileRequests;
    std::vector<FolderRequest> folderRequests;
    std::vector<QUrl> opened;
    bool desktopOpens = true;  // false: as on a desktop with nothing to open files
    std::vector<QString> dialogTitles;

    MsgAnswer messageBox(QWidget* owner, const MessageRequest& request) override;
    QString fileDialog(QWidget* owner, const QString& filter, const QString& initialName, bool save) override;
    QStringList openFiles(QWidget* owner, const QString& filter) override;
    QString browseFolder(QWidget* owner, const QString& title, const QString& initialFolder) override;
    bool openUrl(const QUrl& url) override;
    int execDialog(QDialog& dialog) override;
};
