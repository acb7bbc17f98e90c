#include "ui/backup/backupdialog.h"

#include "backup/backuprun.h"
#include "ui/common/busywork.h"
#include "ui/common/progressview.h"
#include "common/paths.h"
#include "common/pubfnc.h"
#include "ui/common/pickers.h"
#include "ui/common/place.h"
#include "ui/common/uiservices.h"
#include "device/devicelink.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>
#include <QPushButton>
#include <QRadioButton>

BackupDialog::BackupDialog(const Settings& settings, const DeviceLink& link, QWidget* parent)
    : QDialog(parent),
      settings_(settings),
      link_(link),
      backupFrame_(place(new QGroupBox(this), 8, 8, 265, 41)),
      // Each option inside its frame, before the frame's boxes: read in that order.
      backupOption_(place(new QRadioButton(QStringLiteral("バックアップ"), backupFrame_), 8, 0, 89, 17)),
      clearFolderBox_(place(new QCheckBox(QStringLiteral("PC内のファイルを消去してから転送"), backupFrame_), 8, 16, 249, 17)),
      restoreFrame_(place(new QGroupBox(this), 8, 56, 265, 65)),
      restoreOption_(place(new QRadioButton(QStringLiteral("リストア"), restoreFrame_), 8, 0, 65, 17)),
      skipStartupBox_(place(new QCheckBox(QStringLiteral("startup.pex は転送しない"), restoreFrame_), 8, 16, 153, 17)),
      clearDeviceBox_(place(new QCheckBox(QStringLiteral("P/ECE内のファイルを消去してから転送"), restoreFrame_), 8, 32, 233, 25)),
      folderLabel_(place(new QLabel(QStringLiteral("保存先："), this), 8, 130, 49, 17)),
      folderEdit_(place(new QLineEdit(this), 56, 128, 193, 18)),
      browseFolderButton_(place(new QPushButton(QStringLiteral("..."), this), 252, 128, 21, 18)),
      runButton_(place(new QPushButton(QStringLiteral("実行"), this), 16, 152, 97, 25)),
      cancelButton_(place(new QPushButton(QStringLiteral("キャンセル"), this), 160, 152, 97, 25)),
      progressLog_(place(new QPlainTextEdit(this), 0, 44, 281, 104)),
      progressBar_(place(new QProgressBar(this), 8, 6, 265, 16)),
      progressCount_(place(new QLabel(this), 8, 24, 265, 17))
{
    // No close box: the dialog is left through its buttons, and not at all during a run.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("全ファイル転送"));
    setFixedSize(281, 184);
    setModal(true);
    // The option buttons sit on the frames' top edges as their titles; in
    // frames of their own they take turns through a group.
    auto* choice = new QButtonGroup(this);
    choice->addButton(backupOption_);
    choice->addButton(restoreOption_);
    backupFrame_->setAccessibleName(QStringLiteral("バックアップ"));
    restoreFrame_->setAccessibleName(QStringLiteral("リストア"));
    backupOption_->setAutoFillBackground(true);
    restoreOption_->setAutoFillBackground(true);
    progressLog_->setReadOnly(true);
    progressLog_->setAccessibleName(QStringLiteral("転送したファイル"));
    folderEdit_->setAccessibleName(QStringLiteral("転送フォルダ"));
    progressLog_->setFrameStyle(QFrame::NoFrame);
    progressLog_->hide();
    // Over the options while a run goes: the bar, then the names as they go by.
    progressBar_->setRange(0, 1000);
    progressBar_->setAccessibleName(QStringLiteral("全ファイル転送の進み具合"));
    progressBar_->hide();
    progressCount_->setTextFormat(Qt::PlainText);
    progressCount_->setAutoFillBackground(true);
    progressCount_->hide();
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
    // During a run, キャンセル and Esc stop it between two files; the dialog
    // closes once it has stopped, telling how it ended.
    if (running_) {
        if (run_ && !run_->stopRequested()) {
            run_->requestStop();
            cancelButton_->setEnabled(false);
        }
        return;
    }
    QDialog::reject();
}

void BackupDialog::showProgress()
{
    if (!run_)
        return;
    const Progress::State state = run_->state();
    progressBar_->setValue(static_cast<int>(state.fraction() * 1000));
    QString text = state.filesTotal > 0 ? QStringLiteral("%1 / %2").arg(state.filesDone).arg(state.filesTotal) : QString();
    if (const QString left = timeLeftText(state.remainingMs()); !left.isEmpty())
        text += QStringLiteral("  ") + left;
    if (!state.current.isEmpty() && state.filesDone < state.filesTotal)
        text += QStringLiteral("  ") + state.current;
    progressCount_->setText(text);
}

QString BackupDialog::restoreDetail(const QString& folder, bool skipStartup, bool clearDevice) const
{
    QString detail = QStringLiteral("リストアするフォルダ: ") + folder;
    detail += QStringLiteral("\r\nP/ECEに送るファイル: %1 個").arg(restorableFiles(folder, skipStartup).size());
    if (clearDevice)
        detail += QStringLiteral("\r\nP/ECE内のファイルは、startup.pex を除いてすべて先に消去します");
    // What it will do on the device as it is now, read off the window's thread.
    RestorePlan plan;
    const DeviceLink link = link_;
    runOffThread([&] { plan = planRestore(link, folder, skipStartup, clearDevice); });
    if (plan.connected && plan.problem.isEmpty())
        detail += QStringLiteral("\r\n\r\nP/ECEでは:\r\n") + restorePlanText(plan);
    return detail;
}

namespace {


}  // namespace

QString BackupDialog::clearingDetail(const QString& folder)
{
    const BackupFolder seen = inspectBackupFolder(folder);
    QString detail = QStringLiteral("保存先: ") + folder;
    detail += seen.ours.isEmpty() ? QStringLiteral("\r\n消去するファイル: なし（前のバックアップのファイルはありません）")
                                  : QStringLiteral("\r\n前のバックアップのファイル（新しいバックアップに無いものは消去します）: ") +
                                        someNames(seen.ours, 8);
    if (!seen.others.isEmpty())
        detail += QStringLiteral("\r\nこのフォルダにはバックアップ以外のものもあります: ") + someNames(seen.others, 8) +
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
    const QString detail = !backup              ? restoreDetail(options.folder, options.skipStartup, options.clearDevice)
                           : options.clearFolder ? clearingDetail(options.folder)
                                                 : QString();
    if (showDetailedMessage(QStringLiteral("実行します、よろしいですか？"), detail, MsgIcon::Question, MsgButtons::OkCancel,
                            1, this) != MsgAnswer::Ok)
        return;

    const DeviceLink link = link_;
    running_ = true;
    runButton_->setEnabled(false);
    runButton_->setDefault(false);
    progressLog_->clear();
    for (QWidget* shown : std::initializer_list<QWidget*>{progressLog_, progressBar_, progressCount_}) {
        shown->show();
        shown->raise();
    }
    cancelButton_->raise();
    Progress progress;
    run_ = &progress;
    showProgress();
    QTimer tick;
    tick.setInterval(100);
    connect(&tick, &QTimer::timeout, this, &BackupDialog::showProgress);
    tick.start();
    RunResult result;
    const RunLog log = [this](const QString& line) { emit logLine(line); };
    runOffThread([&] {
        result = backup ? backupDevice(link, options.folder, options.clearFolder, log, progress)
                        : restoreDevice(link, options.folder, options.skipStartup, options.clearDevice, log, progress);
    });
    QCoreApplication::processEvents();  // the log's last lines
    tick.stop();
    showProgress();
    run_ = nullptr;
    cancelButton_->setEnabled(true);
    running_ = false;
    runButton_->setEnabled(true);
    runButton_->setDefault(true);
    restored_ = !backup;
    const MsgIcon icon = result.outcome == RunOutcome::Done       ? MsgIcon::Information
                         : result.outcome == RunOutcome::NoDevice ? MsgIcon::Critical
                                                                  : MsgIcon::Exclamation;
    showMessage(runOutcomeText(result, backup, options.folder), icon, MsgButtons::Ok, 1, this);
    progressLog_->hide();
    progressBar_->hide();
    progressCount_->hide();
    accept();
}
