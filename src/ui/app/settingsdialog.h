#pragma once
// The settings dialog 環境設定: the base directory and the device software's folder.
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
    // is not checked.
    void confirm();
    void browseBaseDir();
    // Picks the device software's PIECE.INF.
    void browsePieceDir();

    QLineEdit* baseDirEdit() const { return baseDirEdit_; }
    QLineEdit* pieceDirEdit() const { return pieceDirEdit_; }
    QPushButton* browseBaseDirButton() const { return browseBaseDirButton_; }
    QPushButton* browsePieceDirButton() const { return browsePieceDirButton_; }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    QLabel* baseDirLabel() const { return baseDirLabel_; }
    QLabel* pieceDirLabel() const { return pieceDirLabel_; }

private:
    // A full path, not one relative to where the program started; false has been told.
    bool isWholePath(const QString& folder, QLineEdit* edit);

    Settings current_;
    std::optional<Settings> confirmed_;
    QLabel* baseDirLabel_;
    QLineEdit* baseDirEdit_;
    QPushButton* browseBaseDirButton_;
    QLabel* pieceDirLabel_;
    QLineEdit* pieceDirEdit_;
    QPushButton* browsePieceDirButton_;
    QPushButton* okButton_;
    QPushButton* cancelButton_;
};
