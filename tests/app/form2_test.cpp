/*
 * Tests the settings dialog Form2: its layout and captions, that it opens with the present BaseDir
 * and PieceDir, and what OK, Cancel and the two browse buttons do. It checks their effect on the
 * fields, the two globals, DlgResult and the two INI files. The Settings fixture points IniPath
 * and PieceIniPath at the test's own files after the base set-up has run. Folder and file pickers
 * and message boxes answer from queues on the fixture's ui object, which also records each
 * request.
 */
#include "app/form2.h"
#include "appfixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

class Settings : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        IniPath = mokurenIni();
        PieceIniPath = piecektzIni();
    }
};

}  // namespace

TEST_F(Settings, LayoutAndCaptions)
{
    Form2 form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("環境設定"));
    EXPECT_EQ(form.size(), QSize(288, 122));
    // Neither a close nor a minimise button is among the window flags.
    EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    struct Place {
        QWidget* widget;
        QRect rect;
    } places[] = {{form.Label1, {8, 8, 97, 17}},  {form.Text1, {8, 24, 249, 18}},    {form.Command2, {264, 24, 17, 17}},
                  {form.Label2, {8, 48, 177, 17}}, {form.Text2, {8, 64, 249, 18}},    {form.Command3, {264, 64, 17, 17}},
                  {form.Command1, {32, 88, 81, 25}}, {form.Command4, {176, 88, 81, 25}}};
    for (const Place& p : places)
        EXPECT_EQ(p.widget->geometry(), p.rect);
    EXPECT_EQ(form.Label1->text(), QStringLiteral("基準ディレクトリ"));
    EXPECT_EQ(form.Label2->text(), QStringLiteral("P/ECEインストール先"));
    EXPECT_EQ(form.Command1->text(), "OK");
    EXPECT_EQ(form.Command4->text(), QStringLiteral("キャンセル"));
}

TEST_F(Settings, OpensWithThePresentValues)
{
    BaseDir = "/base/";
    PieceDir = "/piece";
    Form2 form;
    EXPECT_EQ(form.Text1->text(), "/base/");
    EXPECT_EQ(form.Text2->text(), "/piece");
}

TEST_F(Settings, OkStoresBaseWithOneSeparatorAndPieceAsTyped)
{
    struct Case {
        const char* base;
        const char* piece;
        const char* storedBase;
    } cases[] = {{"/apps", "/piece", "/apps/"}, {"/apps/", "  ", "/apps/"}, {" ", "/p/", " /"}};
    for (const Case& c : cases) {
        Form2 form;
        form.Text1->setText(c.base);
        form.Text2->setText(c.piece);
        form.Command1->click();
        EXPECT_EQ(form.result(), QDialog::Accepted) << c.base;
        EXPECT_EQ(BaseDir, c.storedBase);
        EXPECT_EQ(PieceDir, c.piece);
        // The value read back is compared trimmed, because the file itself holds " /" with its
        // leading blank.
        EXPECT_EQ(GetIni("MAIN", "DIR", "", IniPath), QString(c.storedBase).trimmed());
        EXPECT_EQ(DlgResult, "chg");
        // DlgResult is cleared after each case, so the next case proves that OK sets "chg" again.
        DlgResult.clear();
    }
    // The file keeps the value as written, blanks included.
    EXPECT_EQ(ReadBytes(IniPath), "[MAIN]\r\nDIR= /\r\n");
    // Each OK rewrote both files, so each ends up holding only the last case's single section and
    // key, with CR LF line ends.
    EXPECT_EQ(ReadBytes(PieceIniPath), "[PIECE]\r\nDIR=/p/\r\n");
}

TEST_F(Settings, EmptyFieldWarnsAndWritesNothing)
{
    // The first round leaves the base empty and the second leaves the piece folder empty. Each
    // shows one more message, so the count of messages equals the round number.
    for (int emptyField = 1; emptyField <= 2; ++emptyField) {
        Form2 form;
        form.Text1->setText(emptyField == 1 ? "" : "/apps");
        form.Text2->setText(emptyField == 2 ? "" : "/piece/");
        form.Command1->click();
        EXPECT_NE(form.result(), QDialog::Accepted);
        ASSERT_EQ(ui.shown.size(), static_cast<size_t>(emptyField));
        EXPECT_EQ(ui.shown.back().text, QStringLiteral("各項目を入力して下さい"));
        EXPECT_EQ(ui.shown.back().icon, MsgIcon::Exclamation);
        EXPECT_EQ(BaseDir, "");
        EXPECT_EQ(DlgResult, "");
    }
    // Neither file may exist afterwards, because an empty field stops OK before anything is
    // written.
    EXPECT_FALSE(QFile::exists(IniPath));
    EXPECT_FALSE(QFile::exists(PieceIniPath));
}

TEST_F(Settings, CancelWritesNothing)
{
    Form2 form;
    form.Text1->setText("/apps");
    form.Text2->setText("/piece/");
    form.Command4->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(BaseDir, "");
    EXPECT_EQ(DlgResult, "");
    EXPECT_FALSE(QFile::exists(IniPath));
}

TEST_F(Settings, BrowsedFolderReplacesTheFieldAndOkAddsTheSeparator)
{
    Form2 form;
    form.Text1->setText("/start/here");
    ui.folders.push_back("/chosen/folder");
    form.Command2->click();
    ASSERT_EQ(ui.folderRequests.size(), 1u);
    EXPECT_EQ(ui.folderRequests[0].title, QStringLiteral("基準ディレクトリを指定して下さい"));
    // The folder picker starts at the field's current text.
    EXPECT_EQ(ui.folderRequests[0].initialFolder, "/start/here");
    EXPECT_EQ(form.Text1->text(), "/chosen/folder");

    // With no queued folder, the picker counts as cancelled and the field keeps the folder chosen
    // before.
    form.Command2->click();  // cancelled this time
    EXPECT_EQ(form.Text1->text(), "/chosen/folder");

    form.Text2->setText("/piece/");
    form.Command1->click();
    // The chosen folder is typed into the field without a trailing separator, and OK adds one.
    EXPECT_EQ(BaseDir, "/chosen/folder/");
}

TEST_F(Settings, PickedPieceInfGivesItsFolderWithASeparator)
{
    Form2 form;
    form.Text2->setText("typed");
    // With no queued file, the picker counts as cancelled and the typed text stays.
    form.Command3->click();  // cancelled
    EXPECT_EQ(form.Text2->text(), "typed");
    ui.files.push_back("/opt/piece/PIECE.INF");
    form.Command3->click();
    // The picked file's folder, with a trailing separator, replaces the field, not the file's own
    // path.
    EXPECT_EQ(form.Text2->text(), "/opt/piece/");
    // Two requests are recorded, one for each click, including the cancelled one.
    ASSERT_EQ(ui.fileRequests.size(), 2u);
    EXPECT_EQ(ui.fileRequests[0].filter, QStringLiteral("P/ECEインストール先(PIECE.INF) (piece.inf)"));
    EXPECT_FALSE(ui.fileRequests[0].save);
    EXPECT_EQ(ui.fileRequests[0].initialName, "");
}

TEST_F(Settings, FailedWritesStillTakeEffectForThisRun)
{
    // Both paths lie inside a "gone" folder that is not there, so both writes fail.
    IniPath = DirWithSep(programDir) + "gone/MOKUREN.INI";
    PieceIniPath = DirWithSep(configDir) + "gone/PIECEKTZ.INI";
    Form2 form;
    form.Text1->setText("/apps");
    form.Text2->setText("/piece/");
    form.Command1->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    ASSERT_EQ(ui.shown.size(), 2u);
    // Each message is the path, a CR LF, then the failure text, one for each file in the order
    // they are written.
    EXPECT_EQ(ui.shown[0].text, IniPath + QStringLiteral("\r\nへの書き込みに失敗しました"));
    EXPECT_EQ(ui.shown[1].text, PieceIniPath + QStringLiteral("\r\nへの書き込みに失敗しました"));
    // The dialog is still accepted, and the new values and "chg" hold for the rest of this run.
    EXPECT_EQ(BaseDir, "/apps/");
    EXPECT_EQ(PieceDir, "/piece/");
    EXPECT_EQ(DlgResult, "chg");
}
