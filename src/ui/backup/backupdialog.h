#pragma once
// The dialog 全ファイル転送: every device file to a PC folder (backup) or back
// (restore). The run goes on a worker thread while the log over the dialog
// grows a line per file; the dialog cannot be closed until it ends.
#include "backup/backupoptions.h"
#include "common/settings.h"
#include "common/progress.h"
#include "device/devicelink.h"

#include <QDialog>
#include <QHash>
#include <QRect>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

class BackupDialog : public QDialog {
    Q_OBJECT
public:
    explicit BackupDialog(const Settings& settings, const DeviceLink& link = DeviceLink(), QWidget* parent = nullptr);

    // "実行": stores the options, asks, runs, closes.
    void run();
    // Whether a restore ran: the device panel then reads the device again.
    bool restored() const { return restored_; }

    QRadioButton* backupOption() const { return backupOption_; }
    QRadioButton* restoreOption() const { return restoreOption_; }
    QCheckBox* clearFolderBox() const { return clearFolderBox_; }
    QCheckBox* skipStartupBox() const { return skipStartupBox_; }
    QCheckBox* clearDeviceBox() const { return clearDeviceBox_; }
    // 日付ごとに残す: each backup a new set in the folder; 古いものを消す: 最新 N 個を残す.
    QCheckBox* datedBox() const { return datedBox_; }
    QCheckBox* pruneBox() const { return pruneBox_; }
    QSpinBox* keepSpin() const { return keepSpin_; }
    // What a restore sends: the folder itself, or one of its dated sets (newest first).
    QComboBox* setChoice() const { return setChoice_; }
    QLineEdit* folderEdit() const { return folderEdit_; }
    QPushButton* browseFolderButton() const { return browseFolderButton_; }
    QPushButton* runButton() const { return runButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    QPlainTextEdit* progressLog() const { return progressLog_; }
    QProgressBar* progressBar() const { return progressBar_; }
    // "3 / 12  あと 5 秒  name" during a run: the files done, the time left, the file at hand.
    QLabel* progressCount() const { return progressCount_; }
    QGroupBox* backupFrame() const { return backupFrame_; }
    QGroupBox* restoreFrame() const { return restoreFrame_; }
    QLabel* folderLabel() const { return folderLabel_; }

    void reject() override;

signals:
    // A line for the progress log, from the run's thread.
    void logLine(const QString& line);

private:
    // "...": a folder browser for the folder field.
    void browseFolder();
    void optionChosen();
    // The sets in the folder field's folder, for the restore to choose from.
    void listSets();
    // Wide enough for the widest set offered: the dialog grows to the right.
    void fitSetChoice();
    // The folder a restore sends: the chosen set's, or the folder itself.
    QString restoreFolder() const;
    // What the question before a backup that clears names: the folder, the
    // earlier backup's files, and anything else it holds.
    static QString clearingDetail(const QString& folder);
    // What the question before a restore names: the folder, how many files go,
    // that the device is cleared first when it is, and what the restore will
    // add, replace, delete and leave as it is on the device.
    // Reads the device (with the bar and キャンセル); nullopt when the user stopped it.
    std::optional<QString> restoreDetail(const QString& folder, bool skipStartup, bool clearDevice);
    // Runs work off the window's thread under the bar, the count and
    // キャンセル, over the options; the dialog is not left meanwhile.
    void runShowingProgress(Progress& progress, bool withLog, const std::function<void()>& work);
    // ended: the work is over, nothing more to wait for.
    void showProgress(bool ended = false);

    Settings settings_;
    DeviceLink link_;
    bool running_ = false;
    bool restored_ = false;
    // Where the controls that grow with the set's choice were drawn.
    QHash<QWidget*, QRect> drawn_;
    QSize drawnSize_;
    QGroupBox* backupFrame_;
    QRadioButton* backupOption_;
    QCheckBox* clearFolderBox_;
    QCheckBox* datedBox_;
    QCheckBox* pruneBox_;
    QSpinBox* keepSpin_;
    QLabel* keepLabel_;
    QGroupBox* restoreFrame_;
    QRadioButton* restoreOption_;
    QCheckBox* skipStartupBox_;
    QCheckBox* clearDeviceBox_;
    QLabel* setLabel_;
    QComboBox* setChoice_;
    QLabel* folderLabel_;
    QLineEdit* folderEdit_;
    QPushButton* browseFolderButton_;
    QPushButton* runButton_;
    QPushButton* cancelButton_;
    QPlainTextEdit* progressLog_;
    QProgressBar* progressBar_;
    QLabel* progressCount_;
    Progress* run_ = nullptr;  // the run under way
};
