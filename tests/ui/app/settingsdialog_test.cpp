#include "ui/app/settingsdialog.h"
#include "appfixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>

namespace {

class SettingsForm : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        settings.iniPath = mokurenIni();
        settings.installRecordPath = piecektzIni();
    }
    // The settings a confirmed dialog gave, or the ones it started from.
    Settings after(const SettingsDialog& form) const { return form.confirmed().value_or(settings); }
    Settings settings;
};

}  // namespace

TEST_F(SettingsForm, LayoutAndCaptions)
{
    SettingsDialog form(settings);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("環境設定"));
    EXPECT_EQ(form.size(), QSize(288, 122));
    EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    struct Place {
        QWidget* widget;
        QRect rect;
    } places[] = {{form.baseDirLabel(), {8, 8, 97, 17}},  {form.baseDirEdit(), {8, 24, 249, 18}},    {form.browseBaseDirButton(), {264, 24, 17, 17}},
                  {form.pieceDirLabel(), {8, 48, 177, 17}}, {form.pieceDirEdit(), {8, 64, 249, 18}},    {form.browsePieceDirButton(), {264, 64, 17, 17}},
                  {form.okButton(), {32, 88, 81, 25}}, {form.cancelButton(), {176, 88, 81, 25}}};
    for (const Place& p : places)
        EXPECT_EQ(p.widget->geometry(), p.rect);
    EXPECT_EQ(form.baseDirLabel()->text(), QStringLiteral("基準ディレクトリ"));
    EXPECT_EQ(form.pieceDirLabel()->text(), QStringLiteral("P/ECEインストール先"));
    EXPECT_EQ(form.okButton()->text(), "OK");
    EXPECT_EQ(form.cancelButton()->text(), QStringLiteral("キャンセル"));
}

TEST_F(SettingsForm, OpensWithThePresentValues)
{
    settings.baseDir = "/base/";
    settings.pieceDir = "/piece";
    SettingsDialog form(settings);
    EXPECT_EQ(form.baseDirEdit()->text(), "/base/");
    EXPECT_EQ(form.pieceDirEdit()->text(), "/piece");
}

TEST_F(SettingsForm, OkStoresBaseWithOneSeparatorAndPieceAsTyped)
{
    struct Case {
        const char* base;
        const char* piece;
        const char* storedBase;
    } cases[] = {{"/apps", "/piece", "/apps/"}, {"/apps/", "  ", "/apps/"}, {" ", "/p/", " /"}};
    for (const Case& c : cases) {
        SettingsDialog form(settings);
        form.baseDirEdit()->setText(c.base);
        form.pieceDirEdit()->setText(c.piece);
        form.okButton()->click();
        EXPECT_EQ(form.result(), QDialog::Accepted) << c.base;
        EXPECT_EQ(after(form).baseDir, c.storedBase);
        EXPECT_EQ(after(form).pieceDir, c.piece);
        EXPECT_EQ(readIni("MAIN", "DIR", "", settings.iniPath), QString(c.storedBase).trimmed());
        EXPECT_TRUE(form.confirmed());
    }
    // The file keeps the value as written, blanks included.
    EXPECT_EQ(readBytes(settings.iniPath), "[MAIN]\r\nDIR= /\r\n");
    EXPECT_EQ(readBytes(settings.installRecordPath), "[PIECE]\r\nDIR=/p/\r\n");
}

TEST_F(SettingsForm, EmptyFieldWarnsAndWritesNothing)
{
    for (int emptyField = 1; emptyField <= 2; ++emptyField) {
        SettingsDialog form(settings);
        form.baseDirEdit()->setText(emptyField == 1 ? "" : "/apps");
        form.pieceDirEdit()->setText(emptyField == 2 ? "" : "/piece/");
        form.okButton()->click();
        EXPECT_NE(form.result(), QDialog::Accepted);
        ASSERT_EQ(ui.shown.size(), static_cast<size_t>(emptyField));
        EXPECT_EQ(ui.shown.back().text, QStringLiteral("各項目を入力して下さい"));
        EXPECT_EQ(ui.shown.back().icon, MsgIcon::Exclamation);
        EXPECT_EQ(after(form).baseDir, "");
        EXPECT_FALSE(form.confirmed());
    }
    EXPECT_FALSE(QFile::exists(settings.iniPath));
    EXPECT_FALSE(QFile::exists(settings.installRecordPath));
}

TEST_F(SettingsForm, CancelWritesNothing)
{
    SettingsDialog form(settings);
    form.baseDirEdit()->setText("/apps");
    form.pieceDirEdit()->setText("/piece/");
    form.cancelButton()->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(after(form).baseDir, "");
    EXPECT_FALSE(form.confirmed());
    EXPECT_FALSE(QFile::exists(settings.iniPath));
}

TEST_F(SettingsForm, BrowsedFolderReplacesTheFieldAndOkAddsTheSeparator)
{
    SettingsDialog form(settings);
    form.baseDirEdit()->setText("/start/here");
    ui.folders.push_back("/chosen/folder");
    form.browseBaseDirButton()->click();
    ASSERT_EQ(ui.folderRequests.size(), 1u);
    EXPECT_EQ(ui.folderRequests[0].title, QStringLiteral("基準ディレクトリを指定して下さい"));
    EXPECT_EQ(ui.folderRequests[0].initialFolder, "/start/here");
    EXPECT_EQ(form.baseDirEdit()->text(), "/chosen/folder");

    form.browseBaseDirButton()->click();  // cancelled this time
    EXPECT_EQ(form.baseDirEdit()->text(), "/chosen/folder");

    form.pieceDirEdit()->setText("/piece/");
    form.okButton()->click();
    EXPECT_EQ(after(form).baseDir, "/chosen/folder/");
}

TEST_F(SettingsForm, PickedPieceInfGivesItsFolderWithASeparator)
{
    SettingsDialog form(settings);
    form.pieceDirEdit()->setText("typed");
    form.browsePieceDirButton()->click();  // cancelled
    EXPECT_EQ(form.pieceDirEdit()->text(), "typed");
    ui.files.push_back("/opt/piece/PIECE.INF");
    form.browsePieceDirButton()->click();
    EXPECT_EQ(form.pieceDirEdit()->text(), "/opt/piece/");
    ASSERT_EQ(ui.fileRequests.size(), 2u);
    EXPECT_EQ(ui.fileRequests[0].filter, QStringLiteral("P/ECEインストール先(PIECE.INF) (piece.inf)"));
    EXPECT_FALSE(ui.fileRequests[0].save);
    EXPECT_EQ(ui.fileRequests[0].initialName, "");
}

TEST_F(SettingsForm, FailedWritesStillTakeEffectForThisRun)
{
    writeBytes(dirWithSeparator(programDir) + "gone", "a file where the folder would be");
    settings.iniPath = dirWithSeparator(programDir) + "gone/MOKUREN.INI";
    writeBytes(dirWithSeparator(configDir) + "gone", "a file where the folder would be");
    settings.installRecordPath = dirWithSeparator(configDir) + "gone/PIECEKTZ.INI";
    SettingsDialog form(settings);
    form.baseDirEdit()->setText("/apps");
    form.pieceDirEdit()->setText("/piece/");
    form.okButton()->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(ui.shown[0].text, settings.iniPath + QStringLiteral("\r\nへの書き込みに失敗しました"));
    EXPECT_EQ(ui.shown[1].text, settings.installRecordPath + QStringLiteral("\r\nへの書き込みに失敗しました"));
    EXPECT_EQ(after(form).baseDir, "/apps/");
    EXPECT_EQ(after(form).pieceDir, "/piece/");
    EXPECT_TRUE(form.confirmed());
}

TEST_F(SettingsForm, MissingConfigurationFolderIsMadePrivate)
{
    qputenv("XDG_CONFIG_HOME", (dirWithSeparator(configDir) + "fresh/config").toLocal8Bit());
    settings.installRecordPath = startSettings().installRecordPath;
    SettingsDialog form(settings);
    form.baseDirEdit()->setText("/apps");
    form.pieceDirEdit()->setText("/piece/");
    form.okButton()->click();
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_EQ(readBytes(dirWithSeparator(configDir) + "fresh/config/PIECEKTZ.INI"), "[PIECE]\r\nDIR=/piece/\r\n");
    for (const char* folder : {"fresh", "fresh/config"}) {
        auto mode = std::filesystem::status((dirWithSeparator(configDir) + folder).toStdString()).permissions();
        EXPECT_EQ(mode, std::filesystem::perms::owner_all) << folder;
    }
}

TEST_F(SettingsForm, AFolderTheSettingsFileCannotHoldIsRefusedByName)
{
    const QString zoe = QStringLiteral("/home/zoë/pece/");
    struct Case {
        QString base, piece, named;
    } cases[] = {{zoe, "/piece/", zoe}, {"/apps/", zoe, zoe}};
    for (const Case& c : cases) {
        ui.shown.clear();
        SettingsDialog form(settings);
        form.baseDirEdit()->setText(c.base);
        form.pieceDirEdit()->setText(c.piece);
        form.okButton()->click();
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_TRUE(ui.shown[0].text.startsWith(c.named + QStringLiteral("\r\n"))) << ui.shown[0].text.toStdString();
        EXPECT_FALSE(form.confirmed());
        // Nothing stored, not even with a "?" for the character.
        EXPECT_FALSE(QFile::exists(mokurenIni()));
        EXPECT_FALSE(QFile::exists(piecektzIni()));
    }
}
