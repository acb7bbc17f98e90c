#pragma once
// The settings dialog 環境設定: the base directory, the device software's folder
// and, optionally, the real device's library.
#include "common/settings.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit SettingsDialog(const Settings& current, QWidget* parent = nullptr);

    // The settings confirmed with OK (and written); nullopt when cancelled.
    const std::optional<Settings>& confirmed() const { return confirmed_; }

    // OK: both folders are needed, each as a full path; whether they are there
    // is not checked. The library may be left empty (the virtual device).
    void confirm();
    void browseBaseDir();
    // Picks the device software's PIECE.INF.
    void browsePieceDir();
    // Picks the device maker's library.
    void browseLibrary();

    QLineEdit* baseDirEdit() const { return baseDirEdit_; }
    QLineEdit* pieceDirEdit() const { return pieceDirEdit_; }
    QPushButton* browseBaseDirButton() const { return browseBaseDirButton_; }
    QPushButton* browsePieceDirButton() const { return browsePieceDirButton_; }
    QLineEdit* libraryEdit() const { return libraryEdit_; }
    QPushButton* browseLibraryButton() const { return browseLibraryButton_; }
    QLabel* libraryLabel() const { return libraryLabel_; }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    QLabel* baseDirLabel() const { return baseDirLabel_; }
    QLabel* pieceDirLabel() const { return pieceDirLabel_; }

private:
    // A full path, not one relative to where the program started; false has
    // been told. what: フォルダ or ファイル, as the box names it.
    bool isWholePath(const QString& path, QLineEdit* edit, const QString& what = QStringLiteral("フォルダ"));

    Settings current_;
    std::optional<Settings> confirmed_;
    QLabel* baseDirLabel_;
    QLineEdit* baseDirEdit_;
    QPushButton* browseBaseDirButton_;
    QLabel* pieceDirLabel_;
    QLineEdit* pieceDirEdit_;
    QPushButton* browsePieceDirButton_;
    // Made before OK and キャンセル: Tab reaches the rows in order.
    QLabel* libraryLabel_;
    QLineEdit* libraryEdit_;
    QPushButton* browseLibraryButton_;
    QPushButton* okButton_;
    QPushButton* cancelButton_;
};
