#include "ui/app/settingsdialog.h"

#include "common/ini.h"
#include "common/paths.h"
#include "ui/common/pickers.h"
#include "ui/common/place.h"
#include "ui/common/uiservices.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>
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
      okButton_(place(new QPushButton(QStringLiteral("OK"), this), 32, 88, 81, 25)),
      cancelButton_(place(new QPushButton(QStringLiteral("キャンセル"), this), 176, 88, 81, 25))
{
    // No title-bar buttons at all: the dialog is left through its own buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("環境設定"));
    setFixedSize(288, 122);
    setModal(true);
    baseDirEdit_->setAccessibleName(QStringLiteral("基準ディレクトリ"));
    pieceDirEdit_->setAccessibleName(QStringLiteral("P/ECEインストール先"));
    browseBaseDirButton_->setAccessibleName(QStringLiteral("... 基準ディレクトリを選ぶ"));
    browsePieceDirButton_->setAccessibleName(QStringLiteral("... P/ECEインストール先を選ぶ"));
    browseBaseDirButton_->setToolTip(QStringLiteral("基準ディレクトリを選ぶ"));
    browsePieceDirButton_->setToolTip(QStringLiteral("P/ECEインストール先を選ぶ"));
    for (QPushButton* b : {browseBaseDirButton_, browsePieceDirButton_, cancelButton_})
        b->setAutoDefault(false);
    okButton_->setDefault(true);

    baseDirEdit_->setText(current.baseDir);
    pieceDirEdit_->setText(current.pieceDir);

    connect(okButton_, &QPushButton::clicked, this, &SettingsDialog::confirm);
    connect(browseBaseDirButton_, &QPushButton::clicked, this, &SettingsDialog::browseBaseDir);
    connect(browsePieceDirButton_, &QPushButton::clicked, this, &SettingsDialog::browsePieceDir);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
}

void SettingsDialog::confirm()
{
    QStringList missing;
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
    if (!checkStorable(baseDirEdit_->text(), this) || !checkStorable(pieceDirEdit_->text(), this))
        return;
    if (!baseDirReady() || !pieceDirFound())
        return;
    Settings settings = current_;
    settings.baseDir = withTrailingSeparator(baseDirEdit_->text());
    settings.pieceDir = pieceDirEdit_->text();
    // A fresh account may have no configuration folder yet.
    makePrivateFolder(QFileInfo(settings.iniPath).absolutePath());
    if (!writeIni(QStringLiteral("MAIN"), QStringLiteral("DIR"), settings.baseDir, settings.iniPath))
        showWriteFailure(settings.iniPath, this);
    makePrivateFolder(QFileInfo(settings.installRecordPath).absolutePath());
    if (!writeIni(QStringLiteral("PIECE"), QStringLiteral("DIR"), settings.pieceDir, settings.installRecordPath))
        showWriteFailure(settings.installRecordPath, this);
    confirmed_ = settings;
    accept();
}

bool SettingsDialog::baseDirReady()
{
    const QString folder = baseDirEdit_->text();
    if (!isWholePath(folder, baseDirEdit_))
        return false;
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir()) {
        showDetailedMessage(QStringLiteral("基準ディレクトリはフォルダではありません\r\n") + folder,
                            QStringLiteral("アプリを置くフォルダを指定して下さい"), MsgIcon::Exclamation, MsgButtons::Ok,
                            1, this);
        baseDirEdit_->setFocus();
        return false;
    }
    if (info.exists())
        return true;
    if (showDetailedMessage(QStringLiteral("基準ディレクトリがありません\r\n") + folder,
                            QStringLiteral("このフォルダを作成して、アプリを置く場所にしますか？"), MsgIcon::Question,
                            MsgButtons::YesNo, 1, this) != MsgAnswer::Yes) {
        baseDirEdit_->setFocus();
        return false;
    }
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(QDir::cleanPath(folder).toStdString()), error);
    if (error) {
        showDetailedMessage(QStringLiteral("基準ディレクトリを作成できませんでした\r\n") + folder,
                            QStringLiteral("理由: ") + QString::fromLocal8Bit(error.message().c_str()) +
                                QStringLiteral("\r\n書き込めるフォルダを指定して下さい"),
                            MsgIcon::Critical, MsgButtons::Ok, 1, this);
        baseDirEdit_->setFocus();
        return false;
    }
    return true;
}

bool SettingsDialog::isWholePath(const QString& folder, QLineEdit* edit)
{
    // A folder relative to wherever the program happened to start means nothing later.
    if (!QDir::isRelativePath(folder.trimmed()))
        return true;
    showDetailedMessage(QStringLiteral("フォルダの場所が分かりません\r\n") + folder,
                        QStringLiteral("フォルダはフルパスで指定して下さい（「...」ボタンで選べます）"),
                        MsgIcon::Exclamation, MsgButtons::Ok, 1, this);
    edit->setFocus();
    return false;
}

bool SettingsDialog::pieceDirFound()
{
    const QString folder = pieceDirEdit_->text();
    if (!isWholePath(folder, pieceDirEdit_))
        return false;
    if (QFileInfo(folder).isDir())
        return true;
    showDetailedMessage(QStringLiteral("P/ECEインストール先のフォルダがありません\r\n") + folder,
                        QStringLiteral("P/ECEのソフトウェアを入れたフォルダ（PIECE.INF のあるフォルダ）を指定して下さい"),
                        MsgIcon::Exclamation, MsgButtons::Ok, 1, this);
    pieceDirEdit_->setFocus();
    return false;
}

void SettingsDialog::browseBaseDir()
{
    QString chosen = browseForFolder(this, QStringLiteral("基準ディレクトリを指定して下さい"), baseDirEdit_->text());
    if (!chosen.isEmpty())
        baseDirEdit_->setText(chosen);
}

void SettingsDialog::browsePieceDir()
{
    QString chosen = pickFile(QStringLiteral("P/ECEインストール先(PIECE.INF)|piece.inf"), PickMode::Open,
                             QString(), nullptr);
    if (chosen.isEmpty())
        return;
    pieceDirEdit_->setText(withTrailingSeparator(splitPath(chosen)[0]));
}
