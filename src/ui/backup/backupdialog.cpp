/*
 * Builds the 全ファイル転送 dialog at fixed coordinates, keeps the backup and restore options enabled to
 * match the chosen direction, lists the folder's restore sets, and runs a backup or restore. run()
 * checks and stores the options, builds the text of the question, asks, and then calls
 * runShowingProgress; a restore first reads the device through the same method to build that text.
 * runShowingProgress is the only place that sets running_ and run_, and reject() and
 * showProgress() depend on both. fitSetChoice() records the drawn geometry on its first call and
 * recomputes every widening from that record.
 */
#include "ui/backup/backupdialog.h"

#include "backup/backuprun.h"
#include "backup/backupsets.h"
#include "common/paths.h"
#include "common/printable.h"
#include "common/texts.h"
#include "device/devicelink.h"
#include "ui/common/busywork.h"
#include "ui/common/pickers.h"
#include "ui/common/place.h"
#include "ui/common/progressview.h"
#include "ui/common/uiservices.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>

// The members are initialised in their header order, and the later ones are created inside
// backupFrame_ or restoreFrame_, so those frames must stay declared before their children; child
// positions are relative to their frame.
BackupDialog::BackupDialog(const Settings& settings, const DeviceLink& link, QWidget* parent)
    : QDialog(parent),
      settings_(settings),
      link_(link),
      backupFrame_(place(new QGroupBox(this), 8, 8, 265, 81)),
      // Each option inside its frame, before the frame's boxes: read in that order.
      backupOption_(place(new QRadioButton(QStringLiteral("バックアップ"), backupFrame_), 8, 0, 89, 17)),
      clearFolderBox_(place(new QCheckBox(QStringLiteral("PC内のファイルを消去してから転送"), backupFrame_), 8, 16, 249, 17)),
      // Below the drawn options: backups kept by date, and how many of them.
      datedBox_(place(new QCheckBox(QStringLiteral("日付ごとに残す"), backupFrame_), 8, 36, 249, 17)),
      pruneBox_(place(new QCheckBox(QStringLiteral("古いものを消す: 最新"), backupFrame_), 24, 56, 133, 17)),
      keepSpin_(place(new QSpinBox(backupFrame_), 160, 54, 49, 21)),
      keepLabel_(place(new QLabel(QStringLiteral("個を残す"), backupFrame_), 212, 56, 49, 17)),
      restoreFrame_(place(new QGroupBox(this), 8, 96, 265, 89)),
      restoreOption_(place(new QRadioButton(QStringLiteral("リストア"), restoreFrame_), 8, 0, 65, 17)),
      skipStartupBox_(place(new QCheckBox(QStringLiteral("startup.pex は転送しない"), restoreFrame_), 8, 16, 153, 17)),
      clearDeviceBox_(place(new QCheckBox(QStringLiteral("P/ECE内のファイルを消去してから転送"), restoreFrame_), 8, 32, 233, 25)),
      setLabel_(place(new QLabel(QStringLiteral("リストアするもの"), restoreFrame_), 8, 62, 85, 17)),
      setChoice_(place(new QComboBox(restoreFrame_), 96, 60, 161, 21)),
      folderLabel_(place(new QLabel(QStringLiteral("保存先："), this), 8, 194, 49, 17)),
      folderEdit_(place(new QLineEdit(this), 56, 192, 193, 18)),
      browseFolderButton_(place(new QPushButton(QStringLiteral("..."), this), 252, 192, 21, 18)),
      runButton_(place(new QPushButton(QStringLiteral("実行"), this), 16, 216, 97, 25)),
      cancelButton_(place(new QPushButton(QStringLiteral("キャンセル"), this), 160, 216, 97, 25)),
      progressLog_(place(new QPlainTextEdit(this), 0, 44, 281, 168)),
      progressBar_(place(new QProgressBar(this), 8, 6, 265, 16)),
      progressCount_(place(new QLabel(this), 8, 24, 265, 17))
{
    // No close box: the dialog is left through its buttons, and not at all during a run.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("全ファイル転送"));
    // fitSetChoice() records this size on its first call and widens from it.
    setFixedSize(281, 248);
    setModal(true);
    // The option buttons sit on the frames' top edges as their titles; in
    // frames of their own they take turns through a group.
    auto* choice = new QButtonGroup(this);
    // The two radio buttons have different parents, so their auto-exclusivity would not pair them;
    // an exclusive button group (the Qt default) makes checking one uncheck the other.
    choice->addButton(backupOption_);
    choice->addButton(restoreOption_);
    backupFrame_->setAccessibleName(QStringLiteral("バックアップ"));
    restoreFrame_->setAccessibleName(QStringLiteral("リストア"));
    // The filled background covers the frame's top line behind the button's text.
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
    // File names appear here as plain text, so no name is read as markup.
    progressCount_->setTextFormat(Qt::PlainText);
    progressCount_->setAutoFillBackground(true);
    progressCount_->hide();
    // Without auto-default, a focused キャンセル or "..." does not take Enter, so Enter stays with 実行.
    cancelButton_->setAutoDefault(false);
    browseFolderButton_->setAutoDefault(false);
    browseFolderButton_->setAccessibleName(QStringLiteral("... 保存先のフォルダを選ぶ"));
    browseFolderButton_->setToolTip(QStringLiteral("保存先のフォルダを選ぶ"));
    runButton_->setDefault(true);

    // The spin box has no zero; pruning off is stored as keepNewest 0 through the unchecked box,
    // not through the spin value.
    keepSpin_->setRange(1, 999);
    keepSpin_->setAccessibleName(QStringLiteral("残す個数"));
    keepLabel_->setBuddy(keepSpin_);
    setLabel_->setBuddy(setChoice_);
    setChoice_->setAccessibleName(QStringLiteral("リストアするもの"));
    const SetOptions sets = readSetOptions(settings_);
    datedBox_->setChecked(sets.dated);
    // A stored keepNewest of 0 leaves the box unchecked and offers 3; a stored 5 checks the box
    // and shows 5.
    pruneBox_->setChecked(sets.keepNewest > 0);
    keepSpin_->setValue(sets.keepNewest > 0 ? sets.keepNewest : 3);
    for (QCheckBox* box : {datedBox_, pruneBox_})
        connect(box, &QCheckBox::toggled, this, &BackupDialog::optionChosen);
    // Only a finished edit of the field lists the sets again; setText() elsewhere does not emit
    // this signal.
    connect(folderEdit_, &QLineEdit::editingFinished, this, &BackupDialog::listSets);

    const BackupOptions options = readBackupOptions(settings_);
    skipStartupBox_->setChecked(options.skipStartup);
    clearDeviceBox_->setChecked(options.clearDevice);
    clearFolderBox_->setChecked(options.clearFolder);
    folderEdit_->setText(options.folder);
    // The check and the first optionChosen() come before the toggled connection, so the initial
    // enabling runs once. Connecting backupOption_ alone is enough, because the exclusive group
    // toggles it on both switches.
    backupOption_->setChecked(true);
    optionChosen();

    connect(backupOption_, &QRadioButton::toggled, this, &BackupDialog::optionChosen);
    connect(runButton_, &QPushButton::clicked, this, &BackupDialog::run);
    connect(browseFolderButton_, &QPushButton::clicked, this, &BackupDialog::browseFolder);
    connect(cancelButton_, &QPushButton::clicked, this, &BackupDialog::reject);
    // The log lines are emitted on the worker thread; a queued connection appends them on the
    // dialog's thread, and any still queued when the work ends are delivered by the
    // processEvents() in runShowingProgress.
    connect(this, &BackupDialog::logLine, progressLog_, &QPlainTextEdit::appendPlainText, Qt::QueuedConnection);
}

void BackupDialog::browseFolder()
{
    const QString chosen = browseForFolder(this, QStringLiteral("保存先のフォルダを指定して下さい"), folderEdit_->text());
    // An empty result leaves the field as it was.
    if (!chosen.isEmpty())
        folderEdit_->setText(chosen);
}

void BackupDialog::optionChosen()
{
    // A backup reads only its own box, a restore only its two.
    const bool backup = backupOption_->isChecked();
    // A dated backup goes to a new set: there is nothing of its own to clear.
    clearFolderBox_->setEnabled(backup && !datedBox_->isChecked());
    // Disabled boxes keep their check, and run() stores them unchanged; the run only acts on the
    // boxes of the chosen direction. Restore disables all the backup controls: the spin box and
    // its label follow pruneBox_ becoming disabled.
    datedBox_->setEnabled(backup);
    pruneBox_->setEnabled(backup && datedBox_->isChecked());
    keepSpin_->setEnabled(pruneBox_->isEnabled() && pruneBox_->isChecked());
    keepLabel_->setEnabled(keepSpin_->isEnabled());
    skipStartupBox_->setEnabled(!backup);
    clearDeviceBox_->setEnabled(!backup);
    setLabel_->setEnabled(!backup);
    setChoice_->setEnabled(!backup);
    // Switching to restore lists the sets again, so the choice reflects the folder field as it is
    // now.
    if (!backup)
        listSets();
}

void BackupDialog::listSets()
{
    const QString folder = folderEdit_->text();
    // The choice is taken by its data (a path) before clear(), so it can be found again among the
    // new items.
    const QString chosen = setChoice_->currentData().toString();
    setChoice_->clear();
    // The first item restores the folder itself; its data is the folder with a trailing separator,
    // and each set's data is the set's path.
    setChoice_->addItem(QStringLiteral("フォルダそのもの"), withTrailingSeparator(folder));
    for (const BackupSet& set : listBackupSets(folder))
        setChoice_->addItem(QStringLiteral("%1（%2 個、%3 バイト）")
                                .arg(set.when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                                .arg(set.files)
                                .arg(set.bytes),
                            set.path);
    // The choice made stays; a folder of sets with nothing of its own offers the newest.
    const int again = setChoice_->findData(chosen);
    if (again >= 0)
        setChoice_->setCurrentIndex(again);
    else if (setChoice_->count() > 1 && restorableFiles(folder, false).isEmpty())
        setChoice_->setCurrentIndex(1);
    fitSetChoice();
}

void BackupDialog::fitSetChoice()
{
    // The geometry is recorded only once. Each later call starts from that record, so widening
    // never accumulates, and an extra of 0 puts every control back to its drawn size.
    if (drawn_.isEmpty()) {
        for (QWidget* w : std::initializer_list<QWidget*>{backupFrame_, restoreFrame_, setChoice_, folderEdit_,
                                                          browseFolderButton_, progressLog_, progressBar_, progressCount_})
            drawn_.insert(w, w->geometry());
        drawnSize_ = size();
    }
    // The widest text in the field the closed box shows it in, the box's frame and arrow around it.
    QStyleOptionComboBox box;
    box.initFrom(setChoice_);
    const QRect field = setChoice_->style()->subControlRect(QStyle::CC_ComboBox, &box, QStyle::SC_ComboBoxEditField,
                                                          setChoice_);
    int widest = 0;
    for (int i = 0; i < setChoice_->count(); ++i)
        widest = std::max(widest, setChoice_->fontMetrics().horizontalAdvance(setChoice_->itemText(i)));
    constexpr int kClear = 4;  // the text clear of the arrow
    // The combo's width minus its text field's width is the frame and arrow. With widest 200, a
    // width of 161 and a field of 140, wanted is 200 + 4 + 21 = 225, so extra is 64.
    const int wanted = widest + kClear + (setChoice_->width() - field.width());
    const int extra = std::max(0, wanted - drawn_.value(setChoice_).width());
    for (auto it = drawn_.cbegin(); it != drawn_.cend(); ++it) {
        const QRect rect = it.value();
        // The browse button keeps its width and shifts right by extra; every other recorded
        // control, the progress views too, widens by extra.
        if (it.key() == browseFolderButton_)
            it.key()->move(rect.x() + extra, rect.y());
        else
            it.key()->resize(rect.width() + extra, rect.height());
    }
    // Only the width grows: with extra 64 the dialog becomes 345 × 248.
    setFixedSize(drawnSize_.width() + extra, drawnSize_.height());
}

QString BackupDialog::restoreFolder() const
{
    const QString chosen = setChoice_->currentData().toString();
    // With no current item the data is empty, and the field's text is used instead.
    return chosen.isEmpty() ? folderEdit_->text() : chosen;
}

void BackupDialog::reject()
{
    // During a run, キャンセル and Esc stop it, also in the middle of a file; the dialog
    // closes once it has stopped, telling how it ended.
    if (running_) {
        // Only the first キャンセル or Esc requests the stop and disables the button; later ones do
        // nothing until the run has ended. Returning without QDialog::reject keeps the dialog
        // open.
        if (run_ && !run_->stopRequested()) {
            run_->requestStop();
            cancelButton_->setEnabled(false);
        }
        return;
    }
    QDialog::reject();
}

void BackupDialog::showProgress(bool ended)
{
    // Outside a run there is nothing to read; a late tick or call does nothing.
    if (!run_)
        return;
    const Progress::State state = run_->state();
    progressBar_->setValue(static_cast<int>(state.fraction() * 1000));
    // A total of 0 shows no count. With 3 of 12 files done, the text starts "3 / 12", followed by
    // the time left and the current file's name while the run goes.
    QString text = state.filesTotal > 0 ? QStringLiteral("%1 / %2").arg(state.filesDone).arg(state.filesTotal) : QString();
    // The final call (ended) drops the time left and the current name, so only the count stays.
    if (const QString left = ended ? QString() : timeLeftText(state.remainingMs()); !left.isEmpty())
        text += QStringLiteral("  ") + left;
    if (!ended && !state.current.isEmpty())
        text += QStringLiteral("  ") + printableText(state.current);
    progressCount_->setText(text);
}

void BackupDialog::runShowingProgress(Progress& progress, bool withLog, const std::function<void()>& work)
{
    // running_ is set first, so from here on reject() and run() refuse to close or to start a
    // second run.
    running_ = true;
    runButton_->setEnabled(false);
    runButton_->setDefault(false);
    progressLog_->clear();
    for (QWidget* shown : std::initializer_list<QWidget*>{progressLog_, progressBar_, progressCount_}) {
        shown->show();
        shown->raise();
    }
    if (!withLog)
        progressLog_->setPlainText(QStringLiteral("P/ECEのファイルを読んでいます…"));
    cancelButton_->raise();
    // run_ points to the caller's local Progress; it is set back to nullptr at the end, before
    // that object goes out of scope.
    run_ = &progress;
    showProgress();
    QTimer tick;
    tick.setInterval(100);
    connect(&tick, &QTimer::timeout, this, [this] { showProgress(); });
    tick.start();
    // The timer is local, and the work captures the caller's locals by reference, so runOffThread
    // must return only after the work has ended; the timer can refresh the bar only while events
    // are handled during that wait.
    runOffThread(work);
    QCoreApplication::processEvents();  // the log's last lines
    tick.stop();
    showProgress(true);
    run_ = nullptr;
    // reject() may have disabled キャンセル to request a stop; it is enabled again for the dialog's
    // next state.
    cancelButton_->setEnabled(true);
    running_ = false;
    runButton_->setEnabled(true);
    runButton_->setDefault(true);
}

std::optional<QString> BackupDialog::restoreDetail(const QString& folder, bool skipStartup, bool clearDevice)
{
    // What it will do on the device as it is now: the device is read (same-sized
    // files back) first, which a slow link makes long; キャンセル stops it.
    RestorePlan plan;
    Progress reading;
    const DeviceLink link = link_;
    runShowingProgress(reading, false, [&] { plan = planRestore(link, folder, skipStartup, clearDevice, reading); });
    // The progress views are hidden so the question shows over the options; the actual run shows
    // them again.
    progressLog_->hide();
    progressBar_->hide();
    progressCount_->hide();
    // Either sign of a stop ends the restore before the question is asked.
    if (plan.cancelled || reading.stopRequested())
        return std::nullopt;
    QString detail = QStringLiteral("リストアするフォルダ: ") + folder;
    detail += QStringLiteral("\r\nP/ECEに送るファイル: %1 個").arg(restorableFiles(folder, skipStartup).size());
    if (const QString left = leftOutText(plan.hidden, plan.unrecorded); !left.isEmpty())
        detail += QStringLiteral("\r\n") + left;
    if (clearDevice)
        detail += QStringLiteral("\r\nP/ECE内のファイルは、startup.pex を除いてすべて先に消去します");
    // The device section appears only when planRestore reached the device without a problem; the
    // shortfall is added in any case.
    if (plan.connected && plan.problem.isEmpty())
        detail += QStringLiteral("\r\n\r\nP/ECEでは:\r\n") + restorePlanText(plan);
    if (!plan.shortfall.isEmpty())
        detail += QStringLiteral("\r\n") + plan.shortfall + QStringLiteral("\r\n一部のファイルは転送できません");
    return detail;
}

QString BackupDialog::clearingDetail(const QString& folder)
{
    const BackupFolder seen = inspectBackupFolder(folder);
    QString detail = QStringLiteral("保存先: ") + folder;
    // With no files from an earlier backup the text says nothing is erased; otherwise the earlier
    // files are named, and those missing from the new backup are erased.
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
    // setText() does not emit editingFinished, which is why listSets() is called explicitly below
    // for the normalised folder.
    folderEdit_->setText(withTrailingSeparator(folderEdit_->text()));
    BackupOptions options;
    options.skipStartup = skipStartupBox_->isChecked();
    options.clearDevice = clearDeviceBox_->isChecked();
    options.clearFolder = clearFolderBox_->isChecked();
    options.folder = folderEdit_->text();
    SetOptions sets;
    sets.dated = datedBox_->isChecked();
    sets.keepNewest = pruneBox_->isChecked() ? keepSpin_->value() : 0;
    // Stored before the question: they persist whatever the answer.
    if (!writeBackupOptions(settings_, options) || !writeSetOptions(settings_, sets))
        showWriteFailure(settings_.iniPath, this);
    const bool backup = backupOption_->isChecked();
    const bool dated = backup && sets.dated;
    listSets();
    const QString from = restoreFolder();
    QString detail;
    if (!backup) {
        // Stopped while the device was read: the whole restore is off, and nothing of it comes back later.
        const std::optional<QString> plan = restoreDetail(from, options.skipStartup, options.clearDevice);
        // A stop during the device read closes the dialog through the base reject(); running_ is
        // already false then.
        if (!plan) {
            QDialog::reject();
            return;
        }
        detail = *plan;
    } else if (dated) {
        detail = QStringLiteral("保存先: %1\r\n日付ごとの新しいフォルダに保存します").arg(options.folder);
        if (sets.keepNewest > 0)
            detail += QStringLiteral("\r\n最新 %1 個より古いバックアップは消します").arg(sets.keepNewest);
    } else if (options.clearFolder) {
        detail = clearingDetail(options.folder);
    }
    // Any answer but OK leaves the dialog open with the options already stored.
    if (showDetailedMessage(QStringLiteral("実行します、よろしいですか？"), detail, MsgIcon::Question, MsgButtons::OkCancel,
                            1, this) != MsgAnswer::Ok)
        return;

    const DeviceLink link = link_;
    Progress progress;
    RunResult result;
    QString told = options.folder;
    QStringList removed;
    QList<KeptSet> kept;
    bool pruneBusy = false;
    const RunLog log = [this](const QString& line) { emit logLine(line); };
    runShowingProgress(progress, true, [&] {
        if (dated) {
            const DatedBackup run = backupDated(link, options.folder, sets.keepNewest, log, progress);
            result = run.run;
            // A dated run that created a set names that set in the final message; otherwise the
            // folder is named.
            if (!run.set.isEmpty())
                told = run.set;
            removed = run.removed;
            kept = run.kept;
            pruneBusy = run.pruneBusy;
        } else {
            result = backup ? backupDevice(link, options.folder, options.clearFolder, log, progress)
                            : restoreDevice(link, from, options.skipStartup, options.clearDevice, log, progress);
            if (!backup)
                told = from;
        }
    });
    // This is set for any restore that ran, whatever its outcome.
    restored_ = !backup;
    const MsgIcon icon = result.outcome == RunOutcome::Done       ? MsgIcon::Information
                         : result.outcome == RunOutcome::NoDevice ? MsgIcon::Critical
                                                                  : MsgIcon::Exclamation;
    QString text = runOutcomeText(result, backup, told);
    if (!removed.isEmpty())
        text += QStringLiteral("\r\n古いバックアップを消しました: ") + someNames(removed);
    for (const KeptSet& set : kept)
        text += QStringLiteral("\r\n") + keptSetText(set);
    if (pruneBusy)
        text += QStringLiteral("\r\n") + pruneBusyText();
    showMessage(text, icon, MsgButtons::Ok, 1, this);
    progressLog_->hide();
    progressBar_->hide();
    progressCount_->hide();
    // The dialog closes after the outcome message, whether the run succeeded, failed or was
    // stopped.
    accept();
}
