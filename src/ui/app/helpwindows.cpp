/*
 * Builds two dialogs. The first is an about box showing the program, Qt and libarchive versions, a
 * licence note, the settings file and the base directory, with a button that opens the settings
 * folder. The second is a viewer for the Markdown guide built into the program's resources.
 */
#include "ui/app/helpwindows.h"

#include "common/archive.h"
#include "common/paths.h"
#include "common/programversion.h"
#include "ui/common/shellopen.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTextBrowser>
#include <QPushButton>
#include <QVBoxLayout>

AboutDialog::AboutDialog(const Settings& settings, QWidget* parent)
    : QDialog(parent), text_(new QLabel(this)), openFolder_(new QPushButton(QStringLiteral("設定のフォルダを開く"), this))
{
    setWindowTitle(QStringLiteral("バージョン情報"));
    // The folder is taken once, at construction: the button opens this folder even if the settings
    // change later.
    const QString settingsFolder = QFileInfo(settings.iniPath).absolutePath();
    // Plain text, so paths containing characters such as < are shown as written rather than read
    // as markup.
    text_->setTextFormat(Qt::PlainText);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setText(QStringLiteral("MOKUREN Ver %1\n\n"
                                  "Qt %2\nlibarchive %3\n\n"
                                  "ライセンス: まだ決まっていません（法が認める以上の権利は与えられません）\n\n"
                                  "設定ファイル: %4\n基準ディレクトリ: %5")
                       .arg(versionNumberText(), QString::fromLatin1(qVersion()), archives::libraryVersion(),
                            QDir::toNativeSeparators(settings.iniPath), QDir::toNativeSeparators(settings.baseDir)));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->addButton(openFolder_, QDialogButtonBox::ActionRole);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addWidget(buttons);
    // Ok accepts the dialog. The folder button has the action role, so clicking it does not close
    // the dialog.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(openFolder_, &QPushButton::clicked, this, [this, settingsFolder] { shellOpen(settingsFolder, this); });
}

UsageViewer::UsageViewer(QWidget* parent) : QDialog(parent), view_(new QTextBrowser(this))
{
    setWindowTitle(QStringLiteral("使い方"));
    view_->setAccessibleName(QStringLiteral("使い方"));
    // A guide that fails to open leaves the view empty rather than failing the dialog.
    QFile guide(QStringLiteral(":/help/usage.md"));
    if (guide.open(QIODevice::ReadOnly))
        view_->setMarkdown(QString::fromUtf8(guide.readAll()));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_);
    layout->addWidget(buttons);
    // Close has the reject role, so closing ends the dialog as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(640, 560);
}
