#pragma once
// The details panel: the clicked app's details and comment or file set, and the
// send, uninstall and readme buttons. The check text goes into the status bar.
#include <QWidget>

class FormLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabBar;
class QToolButton;
class QTreeWidget;
struct AppDetails;
struct SendCheck;

class DetailsPanel : public QWidget {
    Q_OBJECT
public:
    enum Tab { CommentTab = 0, FileSetTab = 1 };

    explicit DetailsPanel(QWidget* parent = nullptr);

    // Empty rows, the comment tab, nothing to send.
    void reset();
    void showApp(const AppDetails& details, const QImage& icon);
    // Whether the app can be sent, and why not.
    void showSendCheck(const SendCheck& check);
    // What the tab's text box shows.
    void showText(const QString& text);
    int currentTab() const;
    // A double-click on the row with this index: opens its web or mail address.
    void openRow(int row);

    QToolButton* sendButton() const { return sendButton_; }
    // 削除: enabled at first; the window enables it while the list shown holds an app.
    QPushButton* uninstallButton() const { return uninstallButton_; }
    QPushButton* readmeButton() const { return readmeButton_; }
    QTreeWidget* detailsList() const { return detailsList_; }
    QWidget* tabFrame() const { return tabFrame_; }
    QTabBar* tabs() const { return tabs_; }
    QPlainTextEdit* tabText() const { return tabText_; }
    // For the status bar: why the app cannot be sent.
    QLabel* checkStatus() const { return checkStatus_; }

signals:
    void sendClicked();
    void uninstallClicked();
    void readmeClicked();
    void tabChanged(int tab);

private:
    // All the rows in sight without scrolling.
    void fitRowsInSight();

    FormLayout* form_;
    QToolButton* sendButton_;
    QPushButton* uninstallButton_;
    QPushButton* readmeButton_;
    QTreeWidget* detailsList_;
    QWidget* tabFrame_;
    QTabBar* tabs_;
    QPlainTextEdit* tabText_;
    QLabel* checkStatus_;
};
