#include "ui/backup/backupdialog.h"

#include "backup/backuprun.h"
#include "ui/common/busywork.h"
#include "common/paths.h"
#include "ui/common/pickers.h"
#include "ui/common/place.h"
#include "ui/common/uiservices.h"
#include "device/devicelink.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

BackupDialog::BackupDialog(const Settings& settings, const DeviceLink& link, QWidget* parent)
    : QDialog(parent),
      settings_(settings),
      link_(link),
      backupFrame_(place(new QGroupBox(this), 8, 8, 265, 41)),
      backupOption_(place(new QRadioButton(QStringLiteral("バックアップ"), this), 16, 8, 89, 17)),
      clearFolderBox_(place(new QCheckBox(QStringLiteral("PC内のファイルを消去してから転送"), backupFrame_), 8, 16, 249, 17)),
      restoreFrame_(place(new QGroupBox(this), 8, 56, 265, 65)),
      restoreOption_(place(new QRadioButton(QStringLiteral("リストア"), this), 16, 56, 65, 17)),
      skipStartupBox_(place(new QCheckBox(QStringLiteral("startup.pex は転送しない"), restoreFrame_), 8, 16, 153, 17)),
      clearDeviceBox_(place(new QCheckBox(QStringLiteral("P/ECE内のファイルを消去してから転送"), restoreFrame_), 8, 32, 233, 25)),
      folderLabel_(place(new QLabel(QStringLiteral("保存先："), this), 8, 130, 49, 17)),
      folderEdit_(place(new QLineEdit(this), 56, 128, 193, 18)),
      browseFolderButton_(place(new QPushButton(QStringLiteral("..."), this), 252, 128, 21, 18)),
      runButton_(place(new QPushButton(QStringLiteral("実行"), this), 16, 152, 97, 25)),
      cancelButton_(place(new QPushButton(QStringLiteral("キャンセル"), this), 160, 152, 97, 25)),
      progressLog_(place(new QPlainTextEdit(this), 0, 0, 281, 185))
{
    // No close box: the dialog is left through its buttons, and not at all during a run.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("全ファイル転送"));
    setFixedSize(281, 184);
    setModal(true);
    // The option buttons sit on the frames' top edges as their titles.
    backupOption_->raise();
    restoreOption_->raise();
    backupOption_->setAutoFillBackground(true);
    restoreOption_->setAutoFillBackground(true);
    progressLog_->setReadOnly(true);
    progressLog_->setAccessibleName(QStringLiteral("転送したファイル"));
    folderEdit_->setAccessibleName(QStringLiteral("転送フォルダ"));
    progressLog_->setFrameStyle(QFrame::NoFrame);
    progressLog_->hide();
    cancelButton_->setAutoDefault(false);
    browseFolderButton_->setAutoDefault(false);
    browseFolderButton_->setAccessibleName(QStringLiteral("... 保存先のフォルダを選ぶ"));
    browseFolderButton_->setToolTip(QStringLiteral("保存先のフォルダを選ぶ"));
    runButton_->setDefault(true);

    const BackupOptions options = readBackupOptions(settings_);
    skipStartupBox_->setChecked(options.skipStartup);
    clearDeviceBox_->setChecked(options.clearDevice);
    clearFolderBox_->setChecked(options.clearFolder);
    folderEdit_->setText(options.folder);
    backupOption_->setChecked(true);
    optionChosen();

    connect(backupOption_, &QRadioButton::toggled, this, &BackupDialog::optionChosen);
    connect(runButton_, &QPushButton::clicked, this, &BackupDialog::run);
    connect(browseFolderButton_, &QPushButton::clicked, this, &BackupDialog::browseFolder);
    connect(cancelButton_, &QPushButton::clicked, this, &BackupDialog::reject);
    connect(this, &BackupDialog::logLine, progressLog_, &QPlainTextEdit::appendPlainText, Qt::QueuedConnection);
}

void BackupDialog::browseFolder()
{
    const QString chosen = browseForFolder(this, QStringLiteral("保存先のフォルダを指定して下さい"), folderEdit_->text());
    if (!chosen.isEmpty())
        folderEdit_->setText(chosen);
}

void BackupDialog::optionChosen()
{
    // A backup reads only its own box, a restore only its two.
    const bool backup = backupOption_->isChecked();
    clearFolderBox_->setEnabled(backup);
    skipStartupBox_->setEnabled(!backup);
    clearDeviceBox_->setEnabled(!backup);
}

void BackupDialog::reject()
{
    if (!running_)
        QDialog::reject();
}

namespace {

// A few names, and how many more.
QString someOf(const QStringList& names)
{
    QStringList shown = names.mid(0, 8);
    if (names.size() > 8)
        shown << QStringLiteral("ほか %1 件").arg(names.size() - 8);
    return shown.join(QStringLiteral("、"));
}

}  // namespace

QString BackupDialog::clearingDetail(const QString& folder)
{
    const BackupFolder seen = inspectBackupFolder(folder);
    QString detail = QStringLiteral("保存先: ") + folder;
    detail += seen.ours.isEmpty() ? QStringLiteral("\r\n消去するファイル: なし（前のバックアップのファイルはありません）")
                                  : QStringLiteral("\r\n前のバックアップのファイル（新しいバックアップに無いものは消去します）: ") +
                                        someOf(seen.ours);
    if (!seen.others.isEmpty())
        detail += QStringLiteral("\r\nこのフォルダにはバックアップ以外のものもあります: ") + someOf(seen.others) +
                  QStringLiteral("\r\nそれらは消さずに、その横にバックアップします。止めるときはキャンセルを押して下さい");
    return detail;
}

void BackupDialog::run()
{
    // One run at a time: Enter or a click during a run starts nothing.
    if (running_)
        return;
    // An empty field would name a drive's root: refused before anything is stored.
    if (folderEdit_->text().trimmed().isEmpty()) {
        showMessage(QStringLiteral("保存先のフォルダを入力して下さい"), MsgIcon::Exclamation, MsgButtons::Ok, 1, this);
        return;
    }
    if (!checkStorable(folderEdit_->text(), this))
        return;
    folderEdit_->setText(withTrailingSeparator(folderEdit_->text()));
    BackupOptions options;
    options.skipStartup = skipStartupBox_->isChecked();
    options.clearDevice = clearDeviceBox_->isChecked();
    options.clearFolder = clearFolderBox_->isChecked();
    options.folder = folderEdit_->text();
    // Stored before the question: they persist whatever the answer.
    if (!writeBackupOptions(settings_, options))
        showWriteFailure(settings_.iniPath, this);
    const bool backup = backupOption_->isChecked();
    if (showDetailedMessage(QStringLiteral("実行します、よろしいですか？"),
                            backup && options.clearFolder ? clearingDetail(options.folder) : QString(), MsgIcon::Question,
                            MsgButtons::OkCancel, 1, this) != MsgAnswer::Ok)
        return;

    const DeviceLink link = link_;
    running_ = true;
    runButton_->setEnabled(false);
    runButton_->setDefault(false);
    progressLog_->clear();
    progressLog_->show();
    progressLog_->raise();
    RunResult result;
    const RunLog log = [this](const QString& line) { emit logLine(line); };
    runOffThread([&] {
        result = backup ? backupDevice(link, options.folder, options.clearFolder, log)
                        : restoreDevice(link, options.folder, options.skipStartup, options.clearDevice, log);
    });
    QCoreApplication::processEvents();  // the log's last lines
    running_ = false;
    runButton_->setEnabled(true);
    runButton_->setDefault(true);
    restored_ = !backup;
    const MsgIcon icon = result.outcome == RunOutcome::Done       ? MsgIcon::Information
                         : result.outcome == RunOutcome::NoDevice ? MsgIcon::Critical
                                                                  : MsgIcon::Exclamation;
    showMessage(runOutcomeText(result, backup, options.folder), icon, MsgButtons::Ok, 1, this);
    progressLog_->hide();
    accept();
}
