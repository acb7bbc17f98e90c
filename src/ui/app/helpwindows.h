#pragma once
// ヘルプ: バージョン情報 (the version, the libraries it runs on, the licence,
// where its settings and the library live) and 使い方 (the README in a viewer).
#include "common/settings.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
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

// The README as installed (or beside the source tree when run from a build);
// empty when there is none.
QString readmePath();

class UsageViewer : public QDialog {
    Q_OBJECT
public:
    // Shows the text of the file; the window's title names it.
    UsageViewer(const QString& path, QWidget* parent = nullptr);
    QPlainTextEdit* textView() const { return view_; }

private:
    QPlainTextEdit* view_;
};
