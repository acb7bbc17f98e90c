/*
 * Checks SettingsDialog through its accessors: the exact layout and captions, how OK checks the
 * base folder, the P/ECE folder and the library path, and what it writes to the two settings
 * files. Each test builds a dialog from the fixture's Settings, fills the edits, presses a button,
 * then reads result(), confirmed() and the files. File picks and message boxes go through the
 * fixture's ui member: tests queue answers in ui.folders or ui.files and read requests and shown
 * boxes back from it. A pick made when the queue is empty acts as cancelled and leaves the field
 * unchanged.
 */
#include "ui/app/settingsdialog.h"
#include "appfixture.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <optional>

namespace {

// Gives each test a Settings whose two file paths are the fixture's mokurenIni() and
// piecektzIni(), and a temporary directory, places, for folders that must exist.
class SettingsForm : public AppFixture {
protected:
    void SetUp() override
    {
        // Base setup runs before the paths are copied from it; a test that needs other paths
        // overwrites these two afterwards, as FailedWritesStillTakeEffectForThisRun does.
        AppFixture::SetUp();
        settings.iniPath = mokurenIni();
        settings.installRecordPath = piecektzIni();
    }
    // The settings a confirmed dialog gave, or the ones it started from.
    Settings after(const SettingsDialog& form) const { return form.confirmed().value_or(settings); }
    // A folder that is there.
    QString made(const QString& name) const
    {
        // mkpath makes every missing parent, so a nested name such as "chosen/folder" works; the
        // path is joined with "/" and has no trailing separator, which lets the OK tests see one
        // added.
        const QString path = places.path() + "/" + name;
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }
    // A QTemporaryDir removes itself and its contents by default when destroyed, so folders made
    // for one test are gone before the next.
    QTemporaryDir places;
    Settings settings;
};

}  // namespace

TEST_F(SettingsForm, LayoutAndCaptions)
{
    // The sizes are exact pixels, so any change to the layout must update this table.
    SettingsDialog form(settings);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("環境設定"));
    EXPECT_EQ(form.size(), QSize(288, 162));
    // Neither a close nor a minimise button appears in the title bar.
    EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    // Each rect is x, y, width, height in dialog coordinates; the three browse buttons share x 264
    // and width 17, so their right edge at 281 stays inside the 288-wide dialog.
    struct Place {
        QWidget* widget;
        QRect rect;
    } places[] = {{form.baseDirLabel(), {8, 8, 97, 17}},  {form.baseDirEdit(), {8, 24, 249, 18}},    {form.browseBaseDirButton(), {264, 24, 17, 17}},
                  {form.pieceDirLabel(), {8, 48, 177, 17}}, {form.pieceDirEdit(), {8, 64, 249, 18}},    {form.browsePieceDirButton(), {264, 64, 17, 17}},
                  {form.libraryLabel(), {8, 88, 177, 16}}, {form.libraryEdit(), {8, 104, 249, 18}}, {form.browseLibraryButton(), {264, 104, 17, 17}},
                  {form.okButton(), {32, 128, 81, 25}}, {form.cancelButton(), {176, 128, 81, 25}}};
    // QRect equality compares all four values, so a one-pixel shift fails here.
    for (const Place& p : places)
        EXPECT_EQ(p.widget->geometry(), p.rect);
    EXPECT_EQ(form.baseDirLabel()->text(), QStringLiteral("基準ディレクトリ"));
    EXPECT_EQ(form.pieceDirLabel()->text(), QStringLiteral("P/ECEインストール先"));
    EXPECT_EQ(form.libraryLabel()->text(), QStringLiteral("P/ECEのライブラリ"));
    EXPECT_EQ(form.browseLibraryButton()->text(), "...");
    EXPECT_EQ(form.okButton()->text(), "OK");
    EXPECT_EQ(form.cancelButton()->text(), QStringLiteral("キャンセル"));
}

TEST_F(SettingsForm, OpensWithThePresentValues)
{
    // The base value already ends in "/" and the P/ECE one does not; both are shown unchanged, so
    // any separator rule applies only when OK stores.
    settings.baseDir = "/base/";
    settings.pieceDir = "/piece";
    SettingsDialog form(settings);
    EXPECT_EQ(form.baseDirEdit()->text(), "/base/");
    EXPECT_EQ(form.pieceDirEdit()->text(), "/piece");
}

TEST_F(SettingsForm, OkStoresBaseWithOneSeparatorAndPieceAsTyped)
{
    // The leading and trailing blanks in one name check that OK does not trim the text.
    const QString apps = made("apps"), piece = made("piece"), blank = made(" blank ");
    // storedBase is what OK must keep: one "/" added when missing and none when present, so apps +
    // "/" stays apps + "/" rather than gaining a second; the P/ECE value is stored exactly as
    // typed.
    struct Case {
        QString base;
        QString piece;
        QString storedBase;
    } cases[] = {{apps, piece, apps + "/"}, {apps + "/", piece + "/", apps + "/"}, {blank, piece + "/", blank + "/"}};
    // Each case gets a fresh dialog but uses the same settings file, so each OK overwrites it and
    // after the loop the file holds the last case's values.
    for (const Case& c : cases) {
        SettingsDialog form(settings);
        form.baseDirEdit()->setText(c.base);
        form.pieceDirEdit()->setText(c.piece);
        form.okButton()->click();
        EXPECT_EQ(form.result(), QDialog::Accepted) << c.base.toStdString();
        EXPECT_EQ(after(form).baseDir, c.storedBase);
        EXPECT_EQ(after(form).pieceDir, c.piece);
        // The base folder is written to key DIR in section MAIN of the file at iniPath.
        EXPECT_EQ(readIni("MAIN", "DIR", "", settings.iniPath), c.storedBase);
        EXPECT_TRUE(form.confirmed());
    }
    // Accepted input raises no box at all.
    EXPECT_TRUE(ui.shown.empty());
    // The file keeps the value as written, blanks included.
    EXPECT_EQ(readBytes(settings.iniPath), "[MAIN]\r\nDIR=" + (blank + "/").toUtf8() + "\r\n");
    // The install record uses section PIECE; the last case's P/ECE value already ends in "/", and
    // each line ends in CRLF, so the bytes can be compared exactly.
    EXPECT_EQ(readBytes(settings.installRecordPath), "[PIECE]\r\nDIR=" + (piece + "/").toUtf8() + "\r\n");
}

TEST_F(SettingsForm, EmptyFieldWarnsNamingItAndWritesNothing)
{
    const QString apps = made("apps"), piece = made("piece");
    struct Case {
        // named lists the captions of the empty fields in dialog order, joined by "、"; focusOnBase
        // says which edit must hold focus afterwards, the first empty one, so with both empty it
        // is the base edit.
        QString base, piece, named;
        bool focusOnBase;
    } cases[] = {
        {"", piece, QStringLiteral("基準ディレクトリ"), true},
        {apps, "", QStringLiteral("P/ECEインストール先"), false},
        {"", "", QStringLiteral("基準ディレクトリ、P/ECEインストール先"), true},
    };
    for (const Case& c : cases) {
        ui.shown.clear();
        SettingsDialog form(settings);
        // The dialog is shown and OK is pressed with Space, so the press goes through real focus
        // and key handling, which the focus check below relies on.
        form.show();
        form.baseDirEdit()->setText(c.base);
        form.pieceDirEdit()->setText(c.piece);
        form.okButton()->setFocus();
        QTest::keyClick(form.okButton(), Qt::Key_Space);
        EXPECT_NE(form.result(), QDialog::Accepted);
        // ASSERT stops this case when the count is not one, so back() below is never called on an
        // empty list.
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown.back().text, QStringLiteral("各項目を入力して下さい"));
        EXPECT_EQ(ui.shown.back().detail, QStringLiteral("入力されていない項目: ") + c.named);
        EXPECT_EQ(ui.shown.back().icon, MsgIcon::Exclamation);
        // The field to fill in takes the keys.
        EXPECT_EQ(form.focusWidget(), c.focusOnBase ? form.baseDirEdit() : form.pieceDirEdit());
        // after() falls back to the starting settings, whose baseDir is empty here, so "" shows
        // that nothing was confirmed.
        EXPECT_EQ(after(form).baseDir, "");
        EXPECT_FALSE(form.confirmed());
    }
    // Neither file exists after three refused attempts, so the check for empty fields runs before
    // any write.
    EXPECT_FALSE(QFile::exists(settings.iniPath));
    EXPECT_FALSE(QFile::exists(settings.installRecordPath));
}

TEST_F(SettingsForm, CancelWritesNothing)
{
    // Cancel drops the typed values: result is Rejected and no settings file is created.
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
    // ui.folders holds one answer; the first browse takes it, and the second finds the queue empty
    // and leaves the field as it was.
    const QString chosen = made("chosen/folder");
    SettingsDialog form(settings);
    form.baseDirEdit()->setText("/start/here");
    ui.folders.push_back(chosen);
    form.browseBaseDirButton()->click();
    ASSERT_EQ(ui.folderRequests.size(), 1u);
    EXPECT_EQ(ui.folderRequests[0].title, QStringLiteral("基準ディレクトリを指定して下さい"));
    // The picker starts from whatever the field held at the time of the click.
    EXPECT_EQ(ui.folderRequests[0].initialFolder, "/start/here");
    // The picked folder replaces the field text without a trailing separator, which OK adds later.
    EXPECT_EQ(form.baseDirEdit()->text(), chosen);

    form.browseBaseDirButton()->click();  // cancelled this time
    EXPECT_EQ(form.baseDirEdit()->text(), chosen);

    form.pieceDirEdit()->setText(made("piece"));
    form.okButton()->click();
    // places/chosen/folder is stored as places/chosen/folder/.
    EXPECT_EQ(after(form).baseDir, chosen + "/");
}

// Whether the folders are there is not asked: OK takes any full path for
// either, makes nothing and says nothing. A path that is no full path is
// refused by name, and nothing is written.
TEST_F(SettingsForm, OkTakesFoldersThatAreNotThereAndRefusesPartialPaths)
{
    const QString piece = made("piece");
    // A plain file given as both folders shows that OK does not look at what a full path names.
    const QString file = places.path() + "/a-file";
    writeBytes(file, "x");
    const QString absent = places.path() + "/new/apps";
    const QString nowhere = places.path() + "/nowhere/";
    struct Case {
        QString base, piece;
        QString refusal;  // the box's text; empty: accepted without a box
    } cases[] = {
        {absent, piece, {}},
        {made("apps"), nowhere, {}},
        {absent, nowhere, {}},
        {file, file, {}},
        {"apps", piece, QStringLiteral("フォルダの場所が分かりません\r\napps")},
        {made("apps"), "piece/", QStringLiteral("フォルダの場所が分かりません\r\npiece/")},
    };
    // Both files are removed before each case, so a refused case is checked for writing nothing
    // and cannot pass on an earlier case's output.
    for (const Case& c : cases) {
        ui.shown.clear();
        QFile::remove(settings.iniPath);
        QFile::remove(settings.installRecordPath);
        SettingsDialog form(settings);
        form.show();
        form.baseDirEdit()->setText(c.base);
        form.pieceDirEdit()->setText(c.piece);
        QTest::mouseClick(form.okButton(), Qt::LeftButton);
        // An empty refusal means the case must be accepted with no box shown.
        const bool accepted = c.refusal.isEmpty();
        EXPECT_EQ(ui.shownTexts(), accepted ? QStringList() : QStringList{c.refusal}) << c.base.toStdString();
        EXPECT_EQ(form.result() == QDialog::Accepted, accepted) << c.base.toStdString();
        EXPECT_EQ(form.confirmed().has_value(), accepted);
        // For an accepted case the base is stored with its separator, so places/new/apps becomes
        // places/new/apps/; nowhere already ends in "/", and the P/ECE value is stored as typed.
        EXPECT_EQ(readIni("MAIN", "DIR", "", settings.iniPath), accepted ? withTrailingSeparator(c.base) : QString());
        EXPECT_EQ(readIni("PIECE", "DIR", "", settings.installRecordPath), accepted ? c.piece : QString());
    }
    // Nothing was made for them.
    EXPECT_FALSE(QFileInfo::exists(places.path() + "/new"));
    EXPECT_FALSE(QFileInfo::exists(nowhere));
    // The plain file is still a file, so OK did not replace it with a folder.
    EXPECT_TRUE(QFileInfo(file).isFile());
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
    // A plain file named gone sits where each settings file's folder would have to be, so both
    // writes fail.
    writeBytes(dirWithSeparator(programDir) + "gone", "a file where the folder would be");
    settings.iniPath = dirWithSeparator(programDir) + "gone/MOKUREN.INI";
    writeBytes(dirWithSeparator(configDir) + "gone", "a file where the folder would be");
    settings.installRecordPath = dirWithSeparator(configDir) + "gone/PIECEKTZ.INI";
    const QString apps = made("apps"), piece = made("piece") + "/";
    SettingsDialog form(settings);
    form.baseDirEdit()->setText(apps);
    form.pieceDirEdit()->setText(piece);
    form.okButton()->click();
    // OK still accepts even though both writes failed.
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // One box per failed file, in order: the settings file first, then the install record.
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(ui.shown[0].text, settings.iniPath + QStringLiteral("\r\nへの書き込みに失敗しました"));
    EXPECT_EQ(ui.shown[1].text, settings.installRecordPath + QStringLiteral("\r\nへの書き込みに失敗しました"));
    // Why, and that the change is not kept.
    for (const MessageRequest& box : ui.shown) {
        EXPECT_TRUE(box.detail.startsWith(QStringLiteral("理由: "))) << box.detail.toStdString();
        EXPECT_TRUE(box.detail.contains(QStringLiteral("この変更はファイルに保存されていません")));
    }
    // The confirmed values hold for this run although neither file stores them.
    EXPECT_EQ(after(form).baseDir, apps + "/");
    EXPECT_EQ(after(form).pieceDir, piece);
    EXPECT_TRUE(form.confirmed());
}

TEST_F(SettingsForm, MissingConfigurationFolderIsMadePrivate)
{
    // Points the user configuration folder at a path two levels deep that does not exist yet, so
    // startSettings() derives an install record path under it.
    qputenv("XDG_CONFIG_HOME", (dirWithSeparator(configDir) + "fresh/config").toLocal8Bit());
    // Only the install record path comes from startSettings(); iniPath stays the fixture's.
    settings.installRecordPath = startSettings().installRecordPath;
    const QString piece = made("piece") + "/";
    SettingsDialog form(settings);
    form.baseDirEdit()->setText(made("apps"));
    form.pieceDirEdit()->setText(piece);
    form.okButton()->click();
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_EQ(readBytes(dirWithSeparator(configDir) + "fresh/config/PIECEKTZ.INI"),
              "[PIECE]\r\nDIR=" + piece.toUtf8() + "\r\n");
    // Each of the two levels that had to be made must carry owner read, write and execute only;
    // EXPECT_EQ compares the whole permission set, so any group or other bit fails.
    for (const char* folder : {"fresh", "fresh/config"}) {
        auto mode = std::filesystem::status((dirWithSeparator(configDir) + folder).toStdString()).permissions();
        EXPECT_EQ(mode, std::filesystem::perms::owner_all) << folder;
    }
}

TEST_F(SettingsForm, AFolderTheSettingsFileCannotHoldIsRefusedByName)
{
    // A path holding a character the settings file cannot store; whichever field holds it must be
    // refused, with the path as the box's first line.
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
        // The box text starts with the refused path followed by CRLF, so the user sees which value
        // failed.
        EXPECT_TRUE(ui.shown[0].text.startsWith(c.named + QStringLiteral("\r\n"))) << ui.shown[0].text.toStdString();
        EXPECT_FALSE(form.confirmed());
        // Nothing stored, not even with a "?" for the character.
        EXPECT_FALSE(QFile::exists(mokurenIni()));
        EXPECT_FALSE(QFile::exists(piecektzIni()));
    }
}

// The library row: below the folders, above OK and キャンセル, shown whole and
// reached by Tab in its turn.
TEST_F(SettingsForm, TheLibraryRowIsShownInItsPlaceAndReachedByTab)
{
    SettingsDialog form(settings);
    form.show();
    // Waits until the window is exposed, so visibility, geometry and focus describe a window that
    // is really shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QList<QWidget*> row{form.libraryLabel(), form.libraryEdit(), form.browseLibraryButton()};
    const QList<QWidget*> all{form.baseDirLabel(), form.baseDirEdit(), form.browseBaseDirButton(),
                              form.pieceDirLabel(), form.pieceDirEdit(), form.browsePieceDirButton(),
                              form.libraryLabel(), form.libraryEdit(), form.browseLibraryButton(),
                              form.okButton(), form.cancelButton()};
    for (QWidget* w : all) {
        EXPECT_TRUE(w->isVisible());
        // Every widget must lie wholly inside the dialog's rect.
        EXPECT_TRUE(form.rect().contains(w->geometry())) << w->metaObject()->className();
    }
    // Nothing of the library's row, nor the buttons below it, covers anything.
    for (QWidget* w : row + QList<QWidget*>{form.okButton(), form.cancelButton()}) {
        // Each of the five widgets in the library row and the button row is checked against the
        // other ten.
        for (QWidget* other : all) {
            if (other != w) {
                EXPECT_FALSE(w->geometry().intersects(other->geometry()))
                    << w->metaObject()->className() << " overlaps " << other->metaObject()->className();
            }
        }
    }
    for (QWidget* w : row) {
        // bottom() is the last pixel row inside a rect (y + height - 1); from the table, 88 >= 64
        // + 17 - 1 = 80, and the edit's 104 + 18 - 1 = 121 < 128.
        EXPECT_GE(w->y(), form.browsePieceDirButton()->geometry().bottom());
        EXPECT_LT(w->geometry().bottom(), form.okButton()->y());
    }
    // The label's text fits its room.
    EXPECT_LE(form.libraryLabel()->sizeHint().width(), form.libraryLabel()->width());
    // Accessible names let a screen reader name the edit and the "..." button, whose visible text
    // says nothing by itself.
    EXPECT_EQ(form.libraryEdit()->accessibleName(), QStringLiteral("P/ECEのライブラリ"));
    EXPECT_EQ(form.browseLibraryButton()->accessibleName(), QStringLiteral("... P/ECEのライブラリを選ぶ"));
    EXPECT_EQ(form.browseLibraryButton()->toolTip(), QStringLiteral("P/ECEのライブラリを選ぶ"));
    EXPECT_FALSE(form.libraryEdit()->toolTip().isEmpty());

    // Tab from the folders' last button reaches the library's field, its button, then OK.
    form.activateWindow();
    // Focus starts on the last button of the P/ECE row, and each Tab must reach the next widget in
    // the expected order.
    form.browsePieceDirButton()->setFocus();
    const QList<QWidget*> order{form.libraryEdit(), form.browseLibraryButton(), form.okButton(), form.cancelButton()};
    for (QWidget* next : order) {
        // Sending Tab to whichever widget has focus, rather than a fixed widget, makes each step
        // start where the last one left focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->metaObject()->className();
    }
}

TEST_F(SettingsForm, APickedLibraryLandsInTheFieldAndOkStoresIt)
{
    SettingsDialog form(settings);
    form.show();
    form.baseDirEdit()->setText(made("apps"));
    form.pieceDirEdit()->setText(made("piece"));
    // ui.files is empty, so this pick is cancelled and the field stays empty.
    QTest::mouseClick(form.browseLibraryButton(), Qt::LeftButton);  // cancelled
    EXPECT_EQ(form.libraryEdit()->text(), "");
    ui.files.push_back("/opt/pece/libpece.so");
    QTest::mouseClick(form.browseLibraryButton(), Qt::LeftButton);
    EXPECT_EQ(form.libraryEdit()->text(), "/opt/pece/libpece.so");
    ASSERT_EQ(ui.fileRequests.size(), 2u);
    // The filter only has to offer shared objects; its exact wording is not fixed.
    EXPECT_TRUE(ui.fileRequests[0].filter.contains("*.so")) << ui.fileRequests[0].filter.toStdString();
    EXPECT_FALSE(ui.fileRequests[0].save);
    QTest::mouseClick(form.okButton(), Qt::LeftButton);
    EXPECT_TRUE(ui.shown.empty());
    ASSERT_TRUE(form.confirmed());
    EXPECT_EQ(form.confirmed()->deviceLibrary, "/opt/pece/libpece.so");
    // The library goes to key LIBRARY in section DEVICE of the same file as the base folder.
    EXPECT_EQ(readIni("DEVICE", "LIBRARY", "", settings.iniPath), "/opt/pece/libpece.so");

    // Opened again, the field holds it; emptied, OK takes the key away.
    settings = *form.confirmed();
    SettingsDialog again(settings);
    again.show();
    EXPECT_EQ(again.libraryEdit()->text(), "/opt/pece/libpece.so");
    again.libraryEdit()->setFocus();
    again.libraryEdit()->selectAll();
    // Deleting with a key press, not setText, goes through the edit's real editing path.
    QTest::keyClick(again.libraryEdit(), Qt::Key_Delete);
    QTest::mouseClick(again.okButton(), Qt::LeftButton);
    EXPECT_TRUE(ui.shown.empty());
    ASSERT_TRUE(again.confirmed());
    EXPECT_EQ(again.confirmed()->deviceLibrary, "");
    // An empty library removes the key rather than writing it with no value.
    EXPECT_FALSE(readBytes(settings.iniPath).contains("LIBRARY")) << readBytes(settings.iniPath).toStdString();
}

TEST_F(SettingsForm, AnEmptyLibraryIsNoErrorAndARelativeOneIsRefused)
{
    const QString apps = made("apps"), piece = made("piece");
    SettingsDialog form(settings);
    form.show();
    form.baseDirEdit()->setText(apps);
    form.pieceDirEdit()->setText(piece);
    form.libraryEdit()->setFocus();
    // keyClicks types the relative path one character at a time into the focused edit.
    QTest::keyClicks(form.libraryEdit(), "lib/libpece.so");
    QTest::mouseClick(form.okButton(), Qt::LeftButton);
    EXPECT_EQ(ui.shownTexts(), QStringList{QStringLiteral("ファイルの場所が分かりません\r\nlib/libpece.so")});
    EXPECT_EQ(ui.shown.back().detail, QStringLiteral("ファイルはフルパスで指定して下さい（「...」ボタンで選べます）"));
    EXPECT_EQ(ui.shown.back().icon, MsgIcon::Exclamation);
    // Focus goes back to the refused field.
    EXPECT_EQ(form.focusWidget(), form.libraryEdit());
    EXPECT_FALSE(form.confirmed());
    EXPECT_FALSE(QFile::exists(settings.iniPath));

    // One the settings file cannot hold is refused by name, as a folder is.
    ui.shown.clear();
    form.libraryEdit()->setText(QStringLiteral("/home/zoë/libpece.so"));
    QTest::mouseClick(form.okButton(), Qt::LeftButton);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown[0].text.startsWith(QStringLiteral("/home/zoë/libpece.so\r\n"))) << ui.shown[0].text.toStdString();
    EXPECT_FALSE(form.confirmed());

    ui.shown.clear();
    // With the field empty OK accepts, and the file is byte-identical to one written before the
    // library row existed.
    form.libraryEdit()->clear();
    QTest::mouseClick(form.okButton(), Qt::LeftButton);
    EXPECT_TRUE(ui.shown.empty());
    ASSERT_TRUE(form.confirmed());
    EXPECT_EQ(form.confirmed()->deviceLibrary, "");
    // The file holds only what it held before the row was there.
    EXPECT_EQ(readBytes(settings.iniPath), "[MAIN]\r\nDIR=" + (apps + "/").toUtf8() + "\r\n");
}

TEST_F(SettingsForm, AnOldSettingsFileWithoutTheKeyReadsAsNoLibrary)
{
    // A file with only section MAIN must load with an empty library.
    writeBytes(mokurenIni(), "[MAIN]\r\nDIR=/apps/\r\n");
    EXPECT_EQ(startSettings().deviceLibrary, "");
    writeBytes(mokurenIni(), "[MAIN]\r\nDIR=/apps/\r\n[DEVICE]\r\nLIBRARY=/opt/pece/libpece.so\r\n");
    // The file is rewritten before clearIniCache() and read only after it, so the DEVICE section
    // just written is what the next read is checked against.
    clearIniCache();
    EXPECT_EQ(startSettings().deviceLibrary, "/opt/pece/libpece.so");
    // A dialog opened from the loaded settings shows the library in its field.
    SettingsDialog form(startSettings());
    EXPECT_EQ(form.libraryEdit()->text(), "/opt/pece/libpece.so");
}
