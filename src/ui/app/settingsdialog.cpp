/*
 * Lets the user set the base directory, the device software's folder and an optional device
 * library, each in a line edit filled from the current Settings with a ... button that opens a
 * picker. OK runs confirm, which requires both folders filled, storable and absolute, checks the
 * library the same way only when it is not blank, then writes the values to two ini files and
 * keeps them in confirmed_ before accepting. キャンセル only rejects, leaving confirmed_ empty.
 */
#include "ui/app/settingsdialog.h"

#include "common/ini.h"
#include "common/paths.h"
#include "common/settingkeys.h"
#include "ui/common/pickers.h"
#include "ui/common/place.h"
#include "ui/common/uiservices.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <utility>

SettingsDialog::SettingsDialog(const Settings& current, QWidget* parent)
    : QDialog(parent),
      current_(current),
      baseDirLabel_(place(new QLabel(QStringLiteral("基準ディレクトリ"), this), 8, 8, 97, 17)),
      baseDirEdit_(place(new QLineEdit(this), 8, 24, 249, 18)),
      browseBaseDirButton_(place(new QPushButton(QStringLiteral("..."), this), 264, 24, 17, 17)),
      pieceDirLabel_(place(new QLabel(QStringLiteral("P/ECEインストール先"), this), 8, 48, 177, 17)),
      pieceDirEdit_(place(new QLineEdit(this), 8, 64, 249, 18)),
      browsePieceDirButton_(place(new QPushButton(QStringLiteral("..."), this), 264, 64, 17, 17)),
      // A pixel shorter than the labels above: it stops where its field begins.
      libraryLabel_(place(new QLabel(QStringLiteral("P/ECEのライブラリ"), this), 8, 88, 177, 16)),
      libraryEdit_(place(new QLineEdit(this), 8, 104, 249, 18)),
      browseLibraryButton_(place(new QPushButton(QStringLiteral("..."), this), 264, 104, 17, 17)),
      okButton_(place(new QPushButton(QStringLiteral("OK"), this), 32, 128, 81, 25)),
      cancelButton_(place(new QPushButton(QStringLiteral("キャンセル"), this), 176, 128, 81, 25))
{
    // No title-bar buttons at all: the dialog is left through its own buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("環境設定"));
    // The positions handed to place in the initializer list assume this fixed size.
    setFixedSize(288, 162);
    setModal(true);
    baseDirEdit_->setAccessibleName(QStringLiteral("基準ディレクトリ"));
    pieceDirEdit_->setAccessibleName(QStringLiteral("P/ECEインストール先"));
    browseBaseDirButton_->setAccessibleName(QStringLiteral("... 基準ディレクトリを選ぶ"));
    browsePieceDirButton_->setAccessibleName(QStringLiteral("... P/ECEインストール先を選ぶ"));
    browseBaseDirButton_->setToolTip(QStringLiteral("基準ディレクトリを選ぶ"));
    browsePieceDirButton_->setToolTip(QStringLiteral("P/ECEインストール先を選ぶ"));
    libraryEdit_->setAccessibleName(QStringLiteral("P/ECEのライブラリ"));
    // Empty is a choice too: the virtual device.
    libraryEdit_->setToolTip(QStringLiteral("実機のP/ECEにつなぐライブラリ（空欄なら仮想のP/ECE）"));
    browseLibraryButton_->setAccessibleName(QStringLiteral("... P/ECEのライブラリを選ぶ"));
    browseLibraryButton_->setToolTip(QStringLiteral("P/ECEのライブラリを選ぶ"));
    // An auto-default button takes over Enter while it has focus; turning that off leaves OK, made
    // default next, as the button Enter presses.
    for (QPushButton* b : {browseBaseDirButton_, browsePieceDirButton_, browseLibraryButton_, cancelButton_})
        b->setAutoDefault(false);
    okButton_->setDefault(true);

    baseDirEdit_->setText(current.baseDir);
    pieceDirEdit_->setText(current.pieceDir);
    libraryEdit_->setText(current.deviceLibrary);

    connect(okButton_, &QPushButton::clicked, this, &SettingsDialog::confirm);
    connect(browseBaseDirButton_, &QPushButton::clicked, this, &SettingsDialog::browseBaseDir);
    connect(browsePieceDirButton_, &QPushButton::clicked, this, &SettingsDialog::browsePieceDir);
    connect(browseLibraryButton_, &QPushButton::clicked, this, &SettingsDialog::browseLibrary);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
}

void SettingsDialog::confirm()
{
    QStringList missing;
    // Each empty folder field adds its label's text: with both empty the box lists
    // 基準ディレクトリ、P/ECEインストール先, and focus goes to the first empty field.
    for (const auto& [label, edit] : {std::pair{baseDirLabel_, baseDirEdit_}, std::pair{pieceDirLabel_, pieceDirEdit_}})
        if (edit->text().isEmpty())
            missing << label->text();
    if (!missing.isEmpty()) {
        showDetailedMessage(QStringLiteral("各項目を入力して下さい"),
                            QStringLiteral("入力されていない項目: ") + missing.join(QStringLiteral("、")),
                            MsgIcon::Exclamation, MsgButtons::Ok, 1, this);
        (baseDirEdit_->text().isEmpty() ? baseDirEdit_ : pieceDirEdit_)->setFocus();
        return;
    }
    // A path checkStorable refuses ends confirm with the dialog still open.
    if (!checkStorable(baseDirEdit_->text(), this) || !checkStorable(pieceDirEdit_->text(), this))
        return;
    // Whether the folders are there is not asked: a folder on a drive not
    // mounted yet is as good as any, and the base directory is made when an
    // app is first added.
    if (!isWholePath(baseDirEdit_->text(), baseDirEdit_) || !isWholePath(pieceDirEdit_->text(), pieceDirEdit_))
        return;
    // The library is optional; whether it can be used is found when the device is looked for.
    const QString library = libraryEdit_->text().trimmed();
    // Only the library is trimmed before it is stored; a blank one is stored empty, meaning the
    // virtual device.
    if (!library.isEmpty() &&
        (!checkStorable(library, this) || !isWholePath(library, libraryEdit_, QStringLiteral("ファイル"))))
        return;
    Settings settings = current_;
    // Only the base directory gets a trailing separator; the device folder is stored as typed.
    settings.baseDir = withTrailingSeparator(baseDirEdit_->text());
    settings.pieceDir = pieceDirEdit_->text();
    settings.deviceLibrary = library;
    // A fresh account may have no configuration folder yet.
    makePrivateFolder(QFileInfo(settings.iniPath).absolutePath());
    // The base directory and library go to iniPath, the device folder to installRecordPath; a
    // failed write is reported through showWriteFailure, yet the dialog still accepts with the new
    // settings.
    if (!writeIni(settingkeys::kBaseDir.section, settingkeys::kBaseDir.key, settings.baseDir, settings.iniPath) ||
        !writeIni(settingkeys::kDeviceLibrary.section, settingkeys::kDeviceLibrary.key, settings.deviceLibrary,
                  settings.iniPath))
        showWriteFailure(settings.iniPath, this);
    makePrivateFolder(QFileInfo(settings.installRecordPath).absolutePath());
    if (!writeIni(settingkeys::kPieceDir.section, settingkeys::kPieceDir.key, settings.pieceDir, settings.installRecordPath))
        showWriteFailure(settings.installRecordPath, this);
    confirmed_ = settings;
    accept();
}

// Trims before asking, so leading spaces do not make a path relative: /opt/piece passes, while
// piece or ./piece opens the box and focuses the field; the \r\n puts the path on its own line.
bool SettingsDialog::isWholePath(const QString& path, QLineEdit* edit, const QString& what)
{
    // A path relative to wherever the program happened to start means nothing later.
    if (!QDir::isRelativePath(path.trimmed()))
        return true;
    showDetailedMessage(what + QStringLiteral("の場所が分かりません\r\n") + path,
                        what + QStringLiteral("はフルパスで指定して下さい（「...」ボタンで選べます）"),
                        MsgIcon::Exclamation, MsgButtons::Ok, 1, this);
    edit->setFocus();
    return false;
}

void SettingsDialog::browseBaseDir()
{
    QString chosen = browseForFolder(this, QStringLiteral("基準ディレクトリを指定して下さい"), baseDirEdit_->text());
    // An empty result means the picker was cancelled, and the field keeps its text.
    if (!chosen.isEmpty())
        baseDirEdit_->setText(chosen);
}

void SettingsDialog::browsePieceDir()
{
    // The filter is a description and a pattern joined by |; the pick opens with no initial name
    // and no owner.
    QString chosen = pickFile(QStringLiteral("P/ECEインストール先(PIECE.INF)|piece.inf"), PickMode::Open,
                             QString(), nullptr);
    if (chosen.isEmpty())
        return;
    // The first part splitPath gives, with a trailing separator added, becomes the device folder.
    pieceDirEdit_->setText(withTrailingSeparator(splitPath(chosen)[0]));
}

void SettingsDialog::browseLibrary()
{
#ifdef _WIN32
    const QString filter = QStringLiteral("P/ECEのライブラリ(*.dll)|*.dll");
#else
    // *.so.* also matches versioned names such as libfoo.so.1.
    const QString filter = QStringLiteral("P/ECEのライブラリ(*.so)|*.so;*.so.*");
#endif
    // Unlike the device folder, this pick starts from the library field's current text.
    const QString chosen = pickFile(filter, PickMode::Open, libraryEdit_->text(), this);
    if (!chosen.isEmpty())
        libraryEdit_->setText(chosen);
}
