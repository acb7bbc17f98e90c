#pragma once
// ヘルプ: バージョン情報 (the version, the libraries it runs on, the licence,
// where its settings and the library live) and 使い方 (the user's guide).
#include "common/settings.h"

#include <QDialog>

class QLabel;
class QTextBrowser;
class QPushButton;

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    AboutDialog(const Settings& settings, QWidget* parent = nullptr);

    QLabel* text() const { return text_; }
    // Opens the folder the settings file is in.
    QPushButton* openSettingsFolderButton() const { return openFolder_; }

private:
    QLabel* text_;
    QPushButton* openFolder_;
};

// The user's guide, built into the program: it reads the same wherever the
// program is installed.
class UsageViewer : public QDialog {
    Q_OBJECT
public:
    explicit UsageViewer(QWidget* parent = nullptr);
    QTextBrowser* textView() const { return view_; }

private:
    QTextBrowser* view_;
};
