/*
 * Drives startUp() from its settings files to the main window and checks what it reads, writes and
 * shows. Each test prepares files with writeSettings(), writeBytes() or writeFile(), queues
 * answers on the fixture's ui (dialog drivers in ui.dialogs, box answers in ui.answers), then
 * calls startUp(). startUp() gives nullptr when the program is to end and otherwise the visible
 * window. Several tests start twice to check that window placement, favourites and a one-time
 * offer persist through the file at mokurenIni(), and others check how favourites holding Windows
 * paths are moved under the present base directory.
 */
#include "appfixture.h"
#include "common/texts.h"
#include "favorites/favouritesstore.h"
#include "library/applistmodel.h"
#include "pexwriter.h"
#include "ui/app/mainwindow.h"
#include "ui/app/settingsdialog.h"
#include "ui/app/startup.h"
#include "ui/favorites/applistmenu.h"
#include "ui/favorites/favouritechooser.h"
#include "ui/favorites/favouriteseditor.h"
#include "ui/favorites/favouritestree.h"
#include "ui/library/applistview.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

namespace {

using Start = AppFixture;

// True if any top-level widget is visible; used to show that no window appears before or after a
// cancelled first run.
bool anyWindowVisible()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            return true;
    return false;
}

// Fills the settings dialog and presses one of its buttons.
FakeUi::DialogDriver answerSettings(const QString& base, const QString& piece, bool ok)
{
    // The lambda captures the strings by value because it runs later, after answerSettings has
    // returned; it hands back the dialog's result so startUp() can tell OK from Cancel.
    return [=](QDialog& dialog) {
        // Precondition: the dialog this driver receives is a SettingsDialog, as static_cast does
        // no check.
        auto& form = static_cast<SettingsDialog&>(dialog);
        form.baseDirEdit()->setText(base);
        form.pieceDirEdit()->setText(piece);
        (ok ? form.okButton() : form.cancelButton())->click();
        return dialog.result();
    };
}

}  // namespace

TEST_F(Start, FirstRunCancelledEndsAtOnceWithNothingShownOrWritten)
{
    bool sawEmptyFields = false;
    // The driver runs when startUp() opens its first dialog; it records whether both fields
    // started empty and checks that no other window is up yet.
    ui.dialogs.push_back([&](QDialog& dialog) {
        auto& form = static_cast<SettingsDialog&>(dialog);
        sawEmptyFields = form.baseDirEdit()->text().isEmpty() && form.pieceDirEdit()->text().isEmpty();
        EXPECT_FALSE(anyWindowVisible());
        form.show();
        QTest::mouseClick(form.cancelButton(), Qt::LeftButton);
        return dialog.result();
    });
    // nullptr from startUp() means the program ends.
    EXPECT_EQ(startUp(), nullptr);
    EXPECT_TRUE(sawEmptyFields);
    // Exactly one dialog, the settings one, was opened.
    EXPECT_EQ(ui.dialogTitles, std::vector<QString>{QStringLiteral("環境設定")});
    // Neither directory gained a file.
    EXPECT_TRUE(filesIn(programDir).isEmpty());
    EXPECT_TRUE(filesIn(configDir).isEmpty());
    EXPECT_FALSE(anyWindowVisible());
    // No box either: cancelling is the answer.
    EXPECT_TRUE(ui.shown.empty()) << ui.shownTexts().join('|').toStdString();
}

TEST_F(Start, FirstRunConfirmedWritesBothFilesAndOpensTheWindow)
{
    QTemporaryDir places;
    // apps has no trailing separator and piece has one, so the written file shows the base gaining
    // "/" while the P/ECE folder keeps its own.
    const QString apps = places.path() + "/data/apps", piece = places.path() + "/opt/piece/";
    ASSERT_TRUE(QDir().mkpath(apps) && QDir().mkpath(piece));
    ui.dialogs.push_back(answerSettings(apps, piece, true));
    auto form = startUp();
    ASSERT_NE(form, nullptr);
    // No settings file beside the program: it goes to the user's configuration folder.
    const QString own = dirWithSeparator(configDir) + "mokuren/MOKUREN.INI";
    EXPECT_EQ(form->settings().iniPath, own);
    EXPECT_EQ(readBytes(own), "[MAIN]\r\nDIR=" + apps.toUtf8() + "/\r\n");
    EXPECT_EQ(readIni("PIECE", "DIR", "", piecektzIni()), piece);
    // No settings file is created beside the program when none was there before.
    EXPECT_FALSE(QFile::exists(mokurenIni()));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), "MOKUREN Ver 0.21");
    EXPECT_EQ(form->settings().baseDir, apps + "/");
    EXPECT_EQ(form->settings().pieceDir, piece);
}

TEST_F(Start, SettingsLeftEmptyEndTheProgram)
{
    // A stored base folder with an empty P/ECE folder makes startUp() open the dialog with the
    // base filled in and the P/ECE field empty.
    writeSettings("/data/apps/", "");
    QByteArray before = readBytes(mokurenIni());
    QString shownBase;
    ui.dialogs.push_back([&](QDialog& dialog) {
        auto& form = static_cast<SettingsDialog&>(dialog);
        shownBase = form.baseDirEdit()->text();
        EXPECT_TRUE(form.pieceDirEdit()->text().isEmpty());
        form.show();
        QTest::mouseClick(form.okButton(), Qt::LeftButton);  // refused: a field is empty
        EXPECT_FALSE(dialog.result() == QDialog::Accepted);
        QTest::mouseClick(form.cancelButton(), Qt::LeftButton);
        return dialog.result();
    });
    EXPECT_EQ(startUp(), nullptr);
    EXPECT_EQ(shownBase, "/data/apps/");
    // The one box is the dialog's own; leaving it ends the program without another.
    EXPECT_EQ(ui.shownTexts(), QStringList{QStringLiteral("各項目を入力して下さい")});
    // The existing settings file is left byte for byte as it was.
    EXPECT_EQ(readBytes(mokurenIni()), before);
    EXPECT_FALSE(QFile::exists(piecektzIni()));
}

TEST_F(Start, BothSettingsPresentSkipTheDialog)
{
    writeSettings("/data/apps/", "/opt/piece/");
    auto form = startUp();
    ASSERT_NE(form, nullptr);
    // With both folders stored, no dialog is opened.
    EXPECT_TRUE(ui.dialogTitles.empty());
    EXPECT_EQ(form->windowTitle(), "MOKUREN Ver 0.21");
    // The window opens on the uncategorised list.
    EXPECT_EQ(form->listShown(), TreeNode::uncategorised());
    EXPECT_TRUE(form->isVisible());
    const Settings& settings = form->settings();
    EXPECT_EQ(settings.baseDir, "/data/apps/");
    EXPECT_EQ(settings.pieceDir, "/opt/piece/");
    EXPECT_EQ(settings.iniPath, mokurenIni());
    EXPECT_EQ(settings.installRecordPath, piecektzIni());
}

TEST_F(Start, DefaultIconPathRunsStraightOnFromThePieceDirectory)
{
    // The P/ECE folder is stored without a trailing separator, and the expected path follows from
    // plain concatenation: "/opt/piece" + "APP/MENU2/P.PID" gives "/opt/pieceAPP/MENU2/P.PID".
    writeSettings("/data/apps/", "/opt/piece");
    auto form = startUp();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->settings().defaultIconPath, "/opt/pieceAPP/MENU2/P.PID");
}

TEST_F(Start, SettingsFileBesideTheProgramOnlyWhenItIsThereAndWritable)
{
    const QString own = dirWithSeparator(configDir) + "mokuren/MOKUREN.INI";
    EXPECT_EQ(startSettings().iniPath, own);  // absent beside the program
    writeBytes(mokurenIni(), "[MAIN]\r\nDIR=/x/\r\n");
    EXPECT_EQ(startSettings().iniPath, mokurenIni());  // there and writable: portable use
    EXPECT_EQ(startSettings().baseDir, "/x/");
    QFile::setPermissions(mokurenIni(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    EXPECT_EQ(startSettings().iniPath, own);  // there but read-only, as when installed
    // Gives the owner write permission back, so the file is writable again for whatever runs after
    // this test.
    QFile::setPermissions(mokurenIni(), QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(Start, PlacementSurvivesARestart)
{
    writeSettings("/data/apps/", "/opt/piece/");
    QPoint moved;
    {
        auto form = startUp();
        ASSERT_NE(form, nullptr);
        form->move(123, 77);
        moved = form->frameGeometry().topLeft();
        form->close();
    }
    // Once the window is closed, section WINDOW holds key SHOWCMD with value "1".
    EXPECT_EQ(readIni("WINDOW", "SHOWCMD", "", mokurenIni()), "1");
    auto again = startUp();
    ASSERT_NE(again, nullptr);
    // frameGeometry() includes the window frame, so the check covers where the whole window sits,
    // not just its client area.
    EXPECT_EQ(again->frameGeometry().topLeft(), moved);
}

TEST_F(Start, WindowOpensWithTheUncategorisedApps)
{
    QTemporaryDir base;
    QString baseDir = dirWithSeparator(base);
    // The folder with an MKI naming its PEX must appear keyed as game/GAME without an extension
    // and titled from the MKI; fav.pex is filed in favourite F, so it stays out of the
    // uncategorised list.
    writeFile(baseDir + "game/GAME.MKI", "[INSTALL]\r\nTITLE=Game\r\n[FILES]\r\nPEX=GAME.PEX\r\n");
    writeFile(baseDir + "game/GAME.PEX", makePex("image", QByteArray()));
    writeFile(baseDir + "fav.pex", makePex("filed", QByteArray()));
    writeSettings(baseDir, "/opt/piece/");
    // Appends a favourites list with one favourite, F, holding fav.pex; each N gives a count, and
    // entries are numbered from 1.
    writeBytes(mokurenIni(), readBytes(mokurenIni()) + "[Favorite]\r\nN=1\r\n1=F\r\n[F]\r\nN=1\r\n1=" +
                                 (baseDir + "fav.pex").toUtf8() + "\r\n");
    auto form = startUp();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->appList()->apps().keys(), QStringList{baseDir + "game/GAME"});
    EXPECT_EQ(form->appList()->apps().titleAt(0), "Game");
    EXPECT_EQ(form->favouritesTree()->topLevelItem(0)->child(0)->text(0), "F");
    EXPECT_EQ(form->favouritesTree()->currentNode(), TreeNode::uncategorised());
}

TEST_F(Start, FavouritesMadeInTheEditorAreAsLeftAfterARestart)
{
    QTemporaryDir base;
    const QString baseDir = dirWithSeparator(base);
    writeFile(baseDir + "one/one.pex", makePex("one", QByteArray()));
    writeFile(baseDir + "two/two.pex", makePex("two", QByteArray()));
    writeSettings(baseDir, "/opt/piece/");
    {
        auto window = startUp();
        ASSERT_NE(window, nullptr);
        // Two new favourites; the first renamed, then put last.
        ui.dialogs.push_back([](QDialog& dialog) {
            auto& editor = static_cast<FavouritesEditor&>(dialog);
            for (const char* name : {"Puzzles", "Tools"}) {
                editor.nameEdit()->setText(name);
                editor.addButton()->click();
            }
            editor.nameList()->setCurrentRow(0);
            editor.nameEdit()->setText("Games");
            editor.replaceButton()->click();
            editor.downButton()->click();
            editor.okButton()->click();
            return dialog.result();
        });
        window->menus().editFavourites->trigger();
        // One app into each with "お気に入りへ".
        for (auto [app, into] : {std::pair{"one/one", "Games"}, std::pair{"two/two", "Tools"}}) {
            ASSERT_TRUE(window->appList()->selectApp(baseDir + app));
            const QString favourite = QString::fromLatin1(into);
            ui.dialogs.push_back([favourite](QDialog& dialog) {
                auto& chooser = static_cast<FavouriteChooser&>(dialog);
                chooser.favouriteList()->setCurrentItem(
                    chooser.favouriteList()->findItems(favourite, Qt::MatchExactly).value(0));
                chooser.okButton()->click();
                return dialog.result();
            });
            window->appListMenu()->fileIntoFavouriteAction()->trigger();
        }
        EXPECT_TRUE(window->appList()->apps().keys().isEmpty());
        window->close();
    }
    auto again = startUp();
    ASSERT_NE(again, nullptr);
    QTreeWidgetItem* root = again->favouritesTree()->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->text(0), "Tools");
    EXPECT_EQ(root->child(1)->text(0), "Games");
    EXPECT_TRUE(again->appList()->apps().keys().isEmpty());
    again->showFavourite("Games");
    EXPECT_EQ(again->appList()->apps().keys(), QStringList{baseDir + "one/one"});
    again->showFavourite("Tools");
    EXPECT_EQ(again->appList()->apps().keys(), QStringList{baseDir + "two/two"});
}

// A settings file from the Windows program: the first start offers, once, to
// move its favourites under the present base directory; キャンセル changes
// nothing; 設定 → 以前の場所から移す... asks again; OK moves them in one write.
TEST_F(Start, FavouritesFromWindowsAreOfferedAMoveOnce)
{
    QTemporaryDir base;
    const QString baseDir = dirWithSeparator(base);
    writeFile(baseDir + "game/GAME.PEX", makePex("Game", QByteArray()));
    writeSettings(baseDir, "/opt/piece/");
    // Two entries under C:\Users\me\apps\: game.pex matches game/GAME.PEX under the base directory
    // despite the different case, and gone.pex has no file, so the offer counts one found and
    // names one not found.
    const QByteArray favourites =
        "[Favorite]\r\nN=1\r\n1=Games\r\n[Games]\r\nN=2\r\n1=C:\\Users\\me\\apps\\game\\game.pex\r\n"
        "2=C:\\Users\\me\\apps\\gone\\gone.pex\r\n";
    writeBytes(mokurenIni(), readBytes(mokurenIni()) + favourites);
    // The first box shown is answered with Cancel.
    ui.answers.push_back(MsgAnswer::Cancel);
    {
        auto window = startUp();
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].text, QStringLiteral("お気に入りのアプリが以前の場所を指しています\r\n"
                                                   "今の基準ディレクトリの下へ移しますか？"));
        EXPECT_EQ(ui.shown[0].detail,
                  QStringLiteral("以前の場所: C:\\Users\\me\\apps\\\r\n今の基準ディレクトリ: %1\r\n見つかったアプリ: 1 個\r\n"
                                 "見つからなかったアプリ（そのままにします）: C:\\Users\\me\\apps\\gone\\gone.pex")
                      .arg(baseDir));
        EXPECT_TRUE(readBytes(mokurenIni()).contains(favourites));  // キャンセル: the entries as they were
        window->close();
    }
    ui.shown.clear();
    {
        auto window = startUp();  // asked once: not again by itself
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(ui.shown.empty()) << ui.shownTexts().join('|').toStdString();
        ui.answers.push_back(MsgAnswer::Ok);
        // The menu action makes the offer again; answered with OK, it rewrites the found entry to
        // the real file's path and leaves gone.pex as it was.
        window->menus().carryOver->trigger();
        ASSERT_EQ(ui.shown.size(), 1u);
        const FavouritesStore store(mokurenIni());
        EXPECT_EQ(store.installFiles("Games"),
                  (QStringList{baseDir + "game/GAME.PEX", "C:\\Users\\me\\apps\\gone\\gone.pex"}));
        window->showFavourite("Games");
        EXPECT_EQ(window->appList()->apps().keys(), QStringList{baseDir + "game/GAME"});
        window->close();
    }
}

// Entries that cannot be moved are named with a count and a few of them, and
// a long entry is shortened in its middle: the box keeps its width. The one
// found still moves.
TEST_F(Start, OddAndLongEntriesFromWindowsAreNamedShort)
{
    QTemporaryDir base;
    const QString baseDir = dirWithSeparator(base);
    writeFile(baseDir + "game/GAME.PEX", makePex("Game", QByteArray()));
    writeSettings(baseDir, "/opt/piece/");
    // 3960 x's put the entry far past 255 bytes, so its cut form is what is read back and later
    // stored.
    const QString longEntry = "C:\\Users\\me\\apps\\" + QString(3960, 'x') + "\\game.pex";
    // Six entries: one found, one not found (the cut long one), and four that cannot go under the
    // base directory, namely a network share, one that climbs out with "..", a relative one and
    // one at the drive root; the box names three of the four and counts the rest.
    const QStringList entries{"C:\\Users\\me\\apps\\game\\game.pex", "\\\\server\\share\\apps\\tool\\tool.pex",
                              longEntry, "C:\\Users\\me\\apps\\..\\..\\..\\outside\\evil.pex", "apps\\x.pex",
                              "C:\\y.pex"};
    QByteArray favourites = "[Favorite]\r\nN=1\r\n1=Games\r\n[Games]\r\nN=6\r\n";
    for (qsizetype i = 0; i < entries.size(); ++i)
        favourites += QByteArray::number(i + 1) + "=" + entries[i].toUtf8() + "\r\n";
    writeBytes(mokurenIni(), readBytes(mokurenIni()) + favourites);
    ui.answers.push_back(MsgAnswer::Ok);
    auto window = startUp();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(ui.shown.size(), 1u);
    // The settings file gives back the first 255 bytes of the long entry, and they are shown shortened.
    const QString longShown = "C:\\Users\\me\\apps\\" + QString(14, 'x') + QStringLiteral("…") + QString(32, 'x');
    EXPECT_EQ(ui.shown[0].detail,
              QStringLiteral("以前の場所: C:\\Users\\me\\apps\\\r\n今の基準ディレクトリ: %1\r\n見つかったアプリ: 1 個\r\n"
                             "見つからなかったアプリ（そのままにします）: %2\r\n"
                             "基準ディレクトリの下へ移せない場所を指すアプリ（そのままにします）: 4 個（"
                             "\\\\server\\share\\apps\\tool\\tool.pex、C:\\Users\\me\\apps\\..\\..\\..\\outside\\evil.pex、"
                             "apps\\x.pex、ほか 1 件）")
                  .arg(middleElided(baseDir), longShown));
    const FavouritesStore store(mokurenIni());
    QStringList after = entries;
    // After OK only the first entry changes; the others stay, the long one in its cut form.
    after[0] = baseDir + "game/GAME.PEX";
    after[2] = longEntry.left(255);
    EXPECT_EQ(store.installFiles("Games"), after);
    window->close();
}

// The offer may stay open while another program changes the settings file:
// the move applies to the file as it is then, keeping what was added and an
// entry changed meanwhile.
TEST_F(Start, TheMoveAppliesToTheFileAsItIsWhenAnswered)
{
    QTemporaryDir base;
    const QString baseDir = dirWithSeparator(base);
    writeFile(baseDir + "game/GAME.PEX", makePex("Game", QByteArray()));
    writeFile(baseDir + "tool/TOOL.PEX", makePex("Tool", QByteArray()));
    writeSettings(baseDir, "/opt/piece/");
    writeBytes(mokurenIni(), readBytes(mokurenIni()) +
                                 "[Favorite]\r\nN=1\r\n1=Games\r\n[Games]\r\nN=2\r\n1=C:\\apps\\game\\game.pex\r\n"
                                 "2=C:\\apps\\tool\\tool.pex\r\n");
    // whileShown runs while the offer is up: it renames the second entry's file and adds a
    // section, as another program might do at the same time.
    ui.whileShown = [&](const MessageRequest&) {
        QByteArray now = readBytes(mokurenIni());
        now.replace("2=C:\\apps\\tool\\tool.pex", "2=C:\\apps\\tool\\TOOL2.pex");
        writeBytes(mokurenIni(), now + "[Other]\r\nKEEP=me\r\n");
    };
    ui.answers.push_back(MsgAnswer::Ok);
    auto window = startUp();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(ui.shown.size(), 1u);
    const QByteArray after = readBytes(mokurenIni());
    EXPECT_TRUE(after.contains("[Other]\r\nKEEP=me\r\n")) << after.constData();
    // The move reads the file as it is when answered: the found entry is rewritten, the changed
    // tool entry, whose TOOL2.pex does not exist, is kept as edited, and the added section
    // survives.
    EXPECT_EQ(FavouritesStore(mokurenIni()).installFiles("Games"),
              (QStringList{baseDir + "game/GAME.PEX", "C:\\apps\\tool\\TOOL2.pex"}));
    window->close();
}
