/*
 * A modal dialog that edits the two directories the program keeps in shared globals: the base
 * directory and the device software's install directory. The constructor fills both fields from
 * BaseDir and PieceDir. The two browse buttons only rewrite the fields. OK checks that both fields
 * are filled, then writes the globals and both ini files, sets DlgResult and accepts. Cancel
 * rejects and leaves the globals and files as they were.
 */
#include "app/form2.h"

#include "app/pickers.h"
#include "app/place.h"
#include "common/globals.h"
#include "common/ini.h"
#include "common/paths.h"
#include "common/uiservices.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

Form2::Form2(QWidget* parent) : QDialog(parent)
{
    // No title-bar buttons at all: the dialog is left through its own buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("環境設定"));
    setFixedSize(288, 122);
    setModal(true);

    Label1 = place(new QLabel(QStringLiteral("基準ディレクトリ"), this), 8, 8, 97, 17);
    Text1 = place(new QLineEdit(this), 8, 24, 249, 18);
    Command2 = place(new QPushButton(QStringLiteral("..."), this), 264, 24, 17, 17);
    Label2 = place(new QLabel(QStringLiteral("P/ECEインストール先"), this), 8, 48, 177, 17);
    Text2 = place(new QLineEdit(this), 8, 64, 249, 18);
    Command3 = place(new QPushButton(QStringLiteral("..."), this), 264, 64, 17, 17);
    Command1 = place(new QPushButton(QStringLiteral("OK"), this), 32, 88, 81, 25);
    Command4 = place(new QPushButton(QStringLiteral("キャンセル"), this), 176, 88, 81, 25);
    // With auto-default off, focusing a browse or cancel button doesn't make it the default, so
    // Enter always means OK.
    for (QPushButton* b : {Command2, Command3, Command4})
        b->setAutoDefault(false);
    Command1->setDefault(true);

    Text1->setText(BaseDir);
    Text2->setText(PieceDir);

    connect(Command1, &QPushButton::clicked, this, &Form2::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form2::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Form2::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &Form2::Command4_Click);
}

void Form2::Command1_Click()
{
    // When either field is empty, a warning is shown and the dialog stays open with nothing saved.
    if (Text1->text().isEmpty() || Text2->text().isEmpty()) {
        MsgBox(QStringLiteral("各項目を入力して下さい"), MsgIcon::Exclamation, MsgButtons::Ok, 1, this);
        return;
    }
    // The base directory is stored with AddSep applied, while the install directory is stored
    // exactly as it stands in its field.
    BaseDir = AddSep(Text1->text());
    PieceDir = Text2->text();
    PutIni(QStringLiteral("MAIN"), QStringLiteral("DIR"), BaseDir, IniPath);
    PutIni(QStringLiteral("PIECE"), QStringLiteral("DIR"), PieceDir, PieceIniPath);
    // DlgResult is set to "chg" only on this path; cancelling leaves it unchanged.
    DlgResult = QStringLiteral("chg");
    accept();
}

void Form2::Command2_Click()
{
    QString chosen = BrowseFolder(this, QStringLiteral("基準ディレクトリを指定して下さい"), Text1->text());
    // An empty result, meaning the folder browser was cancelled, keeps the field's current text.
    if (!chosen.isEmpty())
        Text1->setText(chosen);
}

void Form2::Command3_Click()
{
    QString chosen = FileGet(QStringLiteral("P/ECEインストール先(PIECE.INF)|piece.inf"), QStringLiteral("OPEN"),
                             QString(), nullptr);
    if (chosen.isEmpty())
        return;
    // The field takes the folder that holds the chosen PIECE.INF, passed through AddSep, rather
    // than the file itself.
    Text2->setText(AddSep(SplitPath(chosen)[0]));
}

void Form2::Command4_Click() { reject(); }
