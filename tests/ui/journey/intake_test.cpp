/*
 * Drives the window's intake of apps from start to finish. Archives, self-extracting files, loose
 * images, and dropped or chosen lists go through addApp or its siblings. Each app ends up unpacked
 * under the base directory with an info file, and is filed into the favourite picked in the
 * chooser. The Intake fixture opens the window with two favourites, so every test starts from the
 * same tree. choose queues a scripted answer for the next chooser, and ui.dialogs is used in the
 * order it was filled, so answers must be pushed before the call that opens the dialog. Refusals
 * are judged by message text, an empty base directory and settings bytes left unchanged.
 */
#include "common/cp932.h"
#include "ui/favorites/favouritechooser.h"
#include "journeyfixture.h"
#include "support/archivetools.h"

#include <QApplication>
#include <QDialog>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

// The PC folder the archives come from, apart from the base directory.
class Intake : public Journey {
protected:
    // Journey::SetUp comes first so the base directory and settings exist before the names are
    // written. The window opens only after the names are set; a later change of names needs
    // rebuildTree, as the first-app test shows.
    void SetUp() override
    {
        Journey::SetUp();
        // The PC side is its own temporary folder, so sources and built archives never turn up in
        // baseContents.
        ASSERT_TRUE(pc.isValid());
        favourites().setNames({"Games", "Tools"});
        openWindow();
    }
    // For example, pcPath("src/g.pex") gives pc.path() + "/src/g.pex"; nested folders are made by
    // writeFile as the tests use it.
    QString pcPath(const QString& rel) const { return pc.path() + "/" + rel; }
    void pcFile(const QString& rel, const QByteArray& bytes) { writeFile(pcPath(rel), bytes); }
    // The title is stored in the image and is what the chooser's question and the info file show.
    // An empty title leaves TITLE out of the info file. The icon's pixel values cycle 0,1,2,3
    // across x.
    QByteArray image(const QString& title) const
    {
        return makePex(title, makeIconBlock([](int x, int) { return x % 4; }));
    }
    // Answers the chooser with this favourite, or cancels it when empty.
    void choose(const QString& favourite)
    {
        // favourite is captured by value because the lambda runs later, when addApp opens the
        // chooser. this is captured so the question can be stored in asked.
        ui.dialogs.push_back([this, favourite](QDialog& dialog) {
            auto& chooser = static_cast<FavouriteChooser&>(dialog);
            asked = chooser.question()->text();
            if (favourite.isEmpty()) {
                chooser.cancelButton()->click();
            } else {
                // value(0) gives nullptr when no item matches, so a misspelt favourite leaves
                // nothing current instead of indexing an empty list.
                chooser.favouriteList()->setCurrentItem(
                    chooser.favouriteList()->findItems(favourite, Qt::MatchExactly).value(0));
                chooser.okButton()->click();
            }
            // The dialog's accepted or rejected code is handed back as if exec had returned it.
            return dialog.result();
        });
    }
    // Everything below the base directory, relative to it.
    QStringList baseContents() const
    {
        QStringList found;
        // Hidden and System are included so dot-files or special entries left by a failed unpack
        // still count. Each path is made relative, for example "game/game/game.mki".
        QDirIterator it(base.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found << QDir(base.path()).relativeFilePath(it.next());
        // Sorting makes a comparison with an earlier snapshot independent of directory order.
        found.sort();
        return found;
    }

    QTemporaryDir pc;
    // Only the last chooser's question is kept; each answered chooser overwrites it.
    QString asked;  // the chooser's question
};

}  // namespace

TEST_F(Intake, LzhIsUnpackedIntoItsFolderGivenAnInfoFileAndFiled)
{
    pcFile("src/game/game.pex", image(QStringLiteral("ゲーム")));
    pcFile("src/game/readme.txt", "read me");
    // Entries are packed relative to src, so the archive holds game/… and unpacks under a folder
    // named after the archive, giving game/game/.
    ASSERT_TRUE(makeLzh(pcPath("src"), pcPath("game.lzh"), {"game/game.pex", "game/readme.txt"}));
    choose("Games");
    window->addApp(pcPath("game.lzh"));
    EXPECT_TRUE(ui.shown.empty()) << ui.shownTexts().join('|').toStdString();
    EXPECT_EQ(asked, QStringLiteral("「ゲーム」をどこのお気に入りに登録しますか？"));  // named by its title
    const QString info = at("game/game/game.mki");
    // Bytes are compared after cp932 encoding because the title is Japanese. README is relative to
    // the image's folder; N=1 matches the single PEX key.
    EXPECT_EQ(readBytes(info), cp932::encode(QStringLiteral(
                                   "[INSTALL]\r\nTITLE=ゲーム\r\nREADME=./readme.txt\r\n[FILES]\r\nN=1\r\nPEX=game.pex\r\n")));
    EXPECT_EQ(favourites().installFiles("Games"), QStringList{info});
    // After filing, the window switches to the chosen favourite, selects it in the tree and lists
    // the new app last.
    EXPECT_EQ(window->listShown(), TreeNode::favouriteNamed("Games"));
    EXPECT_EQ(listed().last(), at("game/game/game"));
    EXPECT_EQ(window->favouritesTree()->currentNode(), TreeNode::favouriteNamed("Games"));
}

TEST_F(Intake, EmptyTitleAndNoReadmeLeaveTheirKeysOut)
{
    pcFile("src/g.pex", image(QString()));
    ASSERT_TRUE(makeZip(pcPath("src"), pcPath("plain.zip"), {"g.pex"}));
    choose("Tools");
    window->addApp(pcPath("plain.zip"));
    // With neither TITLE nor README, the whole [INSTALL] section is left out; only [FILES] is
    // written, under a folder named after plain.zip.
    EXPECT_EQ(readBytes(at("plain/g.mki")), "[FILES]\r\nN=1\r\nPEX=g.pex\r\n");
    EXPECT_EQ(favourites().installFiles("Tools"), QStringList{at("plain/g.mki")});
}

TEST_F(Intake, ShippedInfoFileIsFiledAsItCame)
{
    // The keys come in an unusual order with an extra VERSION, so an exact byte match shows the
    // file was kept rather than rewritten.
    const QByteArray shipped = "[INSTALL]\r\nTITLE=Shipped\r\nVERSION=2\r\n[FILES]\r\nPEX=APP.PEX\r\nN=1\r\n";
    pcFile("src/app/APP.MKI", shipped);
    pcFile("src/app/APP.PEX", image("image"));
    ASSERT_TRUE(makeLzh(pcPath("src"), pcPath("withinfo.lzh"), {"app/APP.PEX", "app/APP.MKI"}));
    choose("Games");
    window->addApp(pcPath("withinfo.lzh"));
    EXPECT_EQ(readBytes(at("withinfo/app/APP.MKI")), shipped);
    EXPECT_EQ(favourites().installFiles("Games"), QStringList{at("withinfo/app/APP.MKI")});
    // The title comes from the shipped info file ("Shipped"), not from the image's own title
    // "image".
    EXPECT_EQ(window->library().find(at("withinfo/app/APP"))->title, "Shipped");
}

TEST_F(Intake, SelfExtractingZipAndLzh)
{
    pcFile("src/z.pex", image("zip app"));
    pcFile("src/l.pex", image("lzh app"));
    ASSERT_TRUE(makeZip(pcPath("src"), pcPath("z.zip"), {"z.pex"}));
    ASSERT_TRUE(makeLzh(pcPath("src"), pcPath("l.lzh"), {"l.pex"}));
    // The archive bytes follow a 90002-byte prefix, so each .exe is a single file whose archive
    // starts well inside it; the unpack folders take the .exe names, zsfx and lsfx.
    const QByteArray stub = "MZ" + QByteArray(90000, '\x90');
    pcFile("zsfx.exe", stub + readBytes(pcPath("z.zip")));
    pcFile("lsfx.exe", stub + readBytes(pcPath("l.lzh")));
    choose("Games");
    window->addApp(pcPath("zsfx.exe"));
    choose("Games");
    window->addApp(pcPath("lsfx.exe"));
    EXPECT_TRUE(ui.shown.empty()) << ui.shownTexts().join('|').toStdString();
    // One chooser answer was pushed per addApp, and the install files follow the order the apps
    // were added.
    EXPECT_EQ(favourites().installFiles("Games"), (QStringList{at("zsfx/z.mki"), at("lsfx/l.mki")}));
}

TEST_F(Intake, RefusalsSayWhyAndWriteNothing)
{
    // The settings snapshot would reveal any refusal that still wrote a favourite.
    const QByteArray settingsBefore = readBytes(settings.iniPath);
    pcFile("src/readme.txt", "no app here");
    ASSERT_TRUE(makeZip(pcPath("src"), pcPath("noapp.zip"), {"readme.txt"}));
    // An .exe with no archive after its prefix, a file of repeated bytes and a zero-byte .zip all
    // get the same not-an-archive message.
    pcFile("neither.exe", "MZ" + QByteArray(4000, '\x90'));
    pcFile("noise.lzh", QByteArray(3000, '\x17'));
    pcFile("empty.zip", {});
    pcFile("notes.txt", "x");
    struct Case {
        const char* file;
        QString message;
    } cases[] = {
        {"noapp.zip", QStringLiteral("この書庫にはP/ECEアプリは含まれていません")},
        {"neither.exe", QStringLiteral("このファイルは書庫ではありません")},
        {"noise.lzh", QStringLiteral("このファイルは書庫ではありません")},
        {"empty.zip", QStringLiteral("このファイルは書庫ではありません")},
        {"notes.txt", QStringLiteral("P/ECEアプリ以外は登録出来ません")},
    };
    // shown is cleared on each pass so the count of one covers only this case. No chooser is
    // queued, and dialogTitles staying empty proves none was opened.
    for (const Case& c : cases) {
        ui.shown.clear();
        window->addApp(pcPath(c.file));
        ASSERT_EQ(ui.shown.size(), 1u) << c.file;
        EXPECT_EQ(ui.shown[0].text, c.message) << c.file;
        EXPECT_EQ(ui.shown[0].icon, MsgIcon::Critical) << c.file;
    }
    EXPECT_TRUE(baseContents().isEmpty()) << baseContents().join(' ').toStdString();
    EXPECT_TRUE(ui.dialogTitles.empty());
    EXPECT_EQ(readBytes(settings.iniPath), settingsBefore);
}

TEST_F(Intake, HostileArchivesLeaveNoTrace)
{
    const QByteArray settingsBefore = readBytes(settings.iniPath);
    const QByteArray pex = image("p");
    // "../../escaped.txt" points two levels above the unpack folder; the check after the loop
    // looks for it in pc.
    ASSERT_TRUE(makePyZip(pcPath("dotdot.zip"), {{"a.pex", pex}, {"../../escaped.txt", "e"}}));
    // The third field marks l as a link to pc.path(), so l/evil.txt would be written inside pc if
    // it were followed.
    ASSERT_TRUE(makePyZip(pcPath("link.zip"), {{"a.pex", pex}, {"l", pc.path().toUtf8(), true}, {"l/evil.txt", "e"}}));
    ASSERT_TRUE(makePyZip(pcPath("abs.zip"), {{"a.pex", pex}, {(pc.path() + "/abs.txt").toUtf8(), "e"}}));
    // Thirty-one entries in all, against the entry limit set below.
    QList<ZipEntry> many{{"a.pex", pex}};
    for (int i = 0; i < 30; ++i)
        many.append({"f" + QByteArray::number(i), "x"});
    ASSERT_TRUE(makePyZip(pcPath("many.zip"), many));
    // 3 << 20 is 3145728 zero bytes; they pack small but exceed the 2 << 20 limit once unpacked.
    ASSERT_TRUE(makePyZip(pcPath("huge.zip"), {{"a.pex", pex}, {"zeros", QByteArray(3 << 20, '\0')}}));
    ASSERT_TRUE(makeRawLzh(pcPath("crc.lzh"), {{"a.pex", pex}, {"data", QByteArray(900, 'd')}}, {}, "data"));
    ASSERT_TRUE(makeRawLzh(pcPath("cut.lzh"), {{"a.pex", pex}, {"data", QByteArray(900, 'd')}}, {}, {}, 700));
    // The limits are lowered to 20 and 2 << 20 (2097152), so many.zip's 31 entries and huge.zip's
    // 3145728 bytes are over them.
    window->setUnpackLimits({20, 2 << 20});
    struct Case {
        const char* file;
        const char* message;  // how the message begins
    } cases[] = {
        {"dotdot.zip", "展開先の外を指す名前があるため"},
        {"link.zip", "リンクや特殊なファイルがあるため"},
        {"abs.zip", "展開先の外を指す名前があるため"},
        {"many.zip", "展開すると大きすぎるため"},
        {"huge.zip", "展開すると大きすぎるため"},
        {"crc.lzh", "書庫が壊れているため"},
        {"cut.lzh", "書庫が壊れているため"},
    };
    // An empty base after each case means anything partly unpacked before the refusal has been
    // removed too.
    for (const Case& c : cases) {
        ui.shown.clear();
        window->addApp(pcPath(c.file));
        ASSERT_EQ(ui.shown.size(), 1u) << c.file;
        EXPECT_TRUE(ui.shown[0].text.startsWith(QString::fromUtf8(c.message))) << c.file << ": "
                                                                                << ui.shown[0].text.toStdString();
        EXPECT_TRUE(baseContents().isEmpty()) << c.file << ": " << baseContents().join(' ').toStdString();
    }
    EXPECT_FALSE(QFile::exists(pcPath("escaped.txt")));
    EXPECT_FALSE(QFile::exists(pcPath("evil.txt")));
    EXPECT_FALSE(QFile::exists(pcPath("abs.txt")));
    EXPECT_EQ(readBytes(settings.iniPath), settingsBefore);
    EXPECT_TRUE(ui.dialogTitles.empty());
}

TEST_F(Intake, SameArchiveTwiceIsUnpackedAgainThenRefused)
{
    pcFile("src/g.pex", image("g"));
    ASSERT_TRUE(makeLzh(pcPath("src"), pcPath("twice.lzh"), {"g.pex"}));
    choose("Games");
    window->addApp(pcPath("twice.lzh"));
    ASSERT_TRUE(ui.shown.empty());
    // With g.pex removed, the second unpack only recreates a file and none of the existing ones
    // would change, so no question is asked.
    QFile::remove(at("twice/g.pex"));
    window->addApp(pcPath("twice.lzh"));
    ASSERT_EQ(ui.shown.size(), 1u);  // no file would change: nothing asked
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("既に登録されているアプリを、書庫の内容で更新しました\r\n") + at("twice/"));
    EXPECT_EQ(ui.shown[0].icon, MsgIcon::Information);
    EXPECT_TRUE(QFile::exists(at("twice/g.pex")));  // unpacked again over the first
    // The update keeps a single install file, not a second entry for the same app.
    EXPECT_EQ(favourites().installFiles("Games").size(), 1);
}

TEST_F(Intake, CancelledChooser)
{
    pcFile("src/g.pex", image("g"));
    ASSERT_TRUE(makeLzh(pcPath("src"), pcPath("kept.lzh"), {"g.pex"}));
    // An empty name makes the scripted chooser press Cancel.
    choose({});
    window->addApp(pcPath("kept.lzh"));
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("お気に入りには登録されませんでした\r\nなおアプリは以下の場所に展開されました\r\n") +
                                    at("kept/"));
    EXPECT_EQ(ui.shown[0].icon, MsgIcon::Exclamation);
    // Cancelling the chooser still leaves the archive unpacked and its info file written; the box
    // tells where.
    EXPECT_TRUE(QFile::exists(at("kept/g.mki")));
    // A loose file: no message, nothing written.
    pcFile("loose/l.pex", image("l"));
    ui.shown.clear();
    choose({});
    // A loose image whose chooser is cancelled gets no box and no .mki beside it.
    window->addApp(pcPath("loose/l.pex"));
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_TRUE(favourites().installFiles("Games").isEmpty());
    EXPECT_FALSE(QFile::exists(pcPath("loose/l.mki")));
}

TEST_F(Intake, LooseFilesAreFiledWhereTheyLie)
{
    pcFile("elsewhere/far.pex", image("far"));
    choose("Tools");
    window->addApp(pcPath("elsewhere/far.pex"));
    // A loose image is filed by its own path outside the base directory, with no copy made; its
    // list key is that path without the extension.
    EXPECT_EQ(favourites().installFiles("Tools"), QStringList{pcPath("elsewhere/far.pex")});
    EXPECT_EQ(listed(), QStringList{pcPath("elsewhere/far")});
    // One already listed among the uncategorised apps is refused.
    pex("here/here.pex", "here");
    window->showUncategorised();
    window->addApp(at("here/here.pex"));
    // The refusal is read from the last box, since the app is already in the uncategorised list.
    EXPECT_EQ(ui.shown.back().text, QStringLiteral("既に登録されています"));
}

// Several files dropped or chosen: each taken in turn, and one report names
// what became of each.
TEST_F(Intake, SeveralFilesAreEachTakenAndEachResultIsNamed)
{
    pcFile("a.pex", image("Alpha"));
    pcFile("b.pex", image("Beta"));
    pcFile("src/g.pex", image("Gamma"));
    ASSERT_TRUE(makeLzh(pcPath("src"), pcPath("gamma.lzh"), {"g.pex"}));
    pcFile("notes.doc", "not an app");
    choose("Games");
    // Two answers for three files: notes.doc is refused before any chooser opens, so a.pex takes
    // Games and gamma.lzh takes Tools.
    choose("Tools");
    window->addDroppedFiles({pcPath("a.pex"), pcPath("notes.doc"), pcPath("gamma.lzh")});
    EXPECT_EQ(favourites().installFiles("Games"), QStringList{pcPath("a.pex")});
    EXPECT_EQ(favourites().installFiles("Tools"), QStringList{at("gamma/g.mki")});
    ASSERT_EQ(ui.shown.size(), 1u) << ui.shownTexts().join('|').toStdString();
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("3 個のファイルから 2 個のアプリを追加しました"));
    EXPECT_EQ(ui.shown[0].detail, QStringLiteral("a.pex: 「Alpha」をお気に入り「Games」に登録しました\r\n"
                                                 "notes.doc: P/ECEアプリ以外は登録出来ません\r\n"
                                                 "gamma.lzh: 「Gamma」をお気に入り「Tools」に登録しました"));
    // One refusal among the files makes the summary an exclamation; the second round, with only an
    // already-registered file, stays informational.
    EXPECT_EQ(ui.shown[0].icon, MsgIcon::Exclamation);
    // The last app filed shows, chosen, in its favourite.
    EXPECT_EQ(window->listShown(), TreeNode::favouriteNamed("Tools"));
    EXPECT_EQ(window->appList()->selectedKey(), at("gamma/g"));

    // アプリの追加 takes several the same way; one already there is named so.
    ui.shown.clear();
    // Only one answer is queued: a.pex is already registered and opens no chooser.
    choose("Games");
    // The queued list answers the menu's multi-file request in place of a file dialog.
    ui.fileLists.push_back({pcPath("a.pex"), pcPath("b.pex")});
    window->menus().addApps->trigger();
    EXPECT_EQ(favourites().installFiles("Games"), (QStringList{pcPath("a.pex"), pcPath("b.pex")}));
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("2 個のファイルから 1 個のアプリを追加しました"));
    EXPECT_EQ(ui.shown[0].detail, QStringLiteral("a.pex: 既に登録されています\r\n"
                                                 "b.pex: 「Beta」をお気に入り「Games」に登録しました"));
    EXPECT_EQ(ui.shown[0].icon, MsgIcon::Information);
}

// With no favourite yet the first app is not a dead end: a favourite is made
// in the chooser, or the app stays uncategorised; either way it shows at once.
TEST_F(Intake, TheFirstAppMakesAFavouriteOrStaysUncategorisedAndShowsAtOnce)
{
    // The fixture's two names are cleared, and rebuildTree makes the window drop them from its
    // tree.
    ASSERT_TRUE(favourites().setNames({}));
    window->rebuildTree();
    window->showUncategorised();
    pcFile("src/g.pex", image("Gamma"));
    ASSERT_TRUE(makeLzh(pcPath("src"), pcPath("gamma.lzh"), {"g.pex"}));
    QString hint;
    ui.dialogs.push_back([&](QDialog& dialog) {
        auto& chooser = static_cast<FavouriteChooser&>(dialog);
        hint = chooser.noFavouritesHint()->text();
        // With no favourites the list is hidden and only the hint and the buttons remain.
        EXPECT_FALSE(chooser.favouriteList()->isVisibleTo(&chooser));
        chooser.uncategorisedButton()->click();
        return dialog.result();
    });
    window->addApp(pcPath("gamma.lzh"));
    EXPECT_EQ(hint, QStringLiteral("お気に入りがまだありません。\n新しいお気に入りを作って登録するか、未分類のままにできます。"));
    EXPECT_TRUE(ui.shown.empty()) << ui.shownTexts().join('|').toStdString();
    EXPECT_TRUE(favourites().names().isEmpty());
    EXPECT_EQ(window->listShown(), TreeNode::uncategorised());
    EXPECT_TRUE(window->appList()->indexOfKey(at("gamma/g")).isValid());
    EXPECT_EQ(window->appList()->selectedKey(), at("gamma/g"));

    // A new favourite, named in the chooser (a name the file cannot hold is refused first).
    pcFile("b.pex", image("Beta"));
    ui.dialogs.push_back([](QDialog& dialog) {
        static_cast<FavouriteChooser&>(dialog).newFavouriteButton()->click();
        return dialog.result();
    });
    // The naming dialog opens from the chooser's new-favourite button, so its answer is queued
    // after the chooser's.
    ui.dialogs.push_back([](QDialog& dialog) {
        auto& naming = static_cast<FavouriteNameDialog&>(dialog);
        EXPECT_FALSE(naming.okButton()->isEnabled());
        // OK starts disabled with an empty name. "MAIN" is refused with a box, counted in shown
        // below, and the dialog stays open for a second name.
        naming.nameEdit()->setText("MAIN");
        naming.okButton()->click();  // refused, said
        EXPECT_NE(naming.result(), QDialog::Accepted);
        naming.nameEdit()->setText(QStringLiteral("ゲーム"));
        naming.okButton()->click();
        return naming.result();
    });
    window->addApp(pcPath("b.pex"));
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("「MAIN」は設定ファイルが使う名前のため、お気に入り名に出来ません"));
    EXPECT_EQ(favourites().names(), QStringList{QStringLiteral("ゲーム")});
    EXPECT_EQ(favourites().installFiles(QStringLiteral("ゲーム")), QStringList{pcPath("b.pex")});
    EXPECT_EQ(window->favouritesTree()->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(window->listShown(), TreeNode::favouriteNamed(QStringLiteral("ゲーム")));
    EXPECT_EQ(window->appList()->selectedKey(), pcPath("b"));
}

// ファイル → ライブラリを再読み込み (Ctrl+R): an app put in the base directory
// behind the program's back shows, the list and the app chosen kept.
TEST_F(Intake, ReloadingTheLibraryFindsAppsAddedMeanwhile)
{
    // The app is written straight into the base directory, and reloadAll makes it listed so it can
    // be selected.
    pex("one/one.pex", "One");
    window->showUncategorised();
    window->reloadAll();
    ASSERT_TRUE(window->appList()->selectApp(at("one/one")));
    // Written after the last reload, so it is not listed until the shortcut runs.
    pex("two/two.pex", "Two");
    EXPECT_FALSE(window->appList()->indexOfKey(at("two/two")).isValid());
    window->show();
    window->activateWindow();
    // Ctrl+R only reaches the window once it is the active one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(window->appList()->indexOfKey(at("two/two")).isValid());
    EXPECT_EQ(window->appList()->selectedKey(), at("one/one"));
    EXPECT_EQ(window->listShown(), TreeNode::uncategorised());
}

TEST_F(Intake, MenuAsksForAFileWithTheFiveChoices)
{
    // No file is queued, so the request is answered empty, which the window treats as cancelled;
    // no box follows.
    window->menus().addApps->trigger();  // cancelled
    ASSERT_EQ(ui.fileRequests.size(), 1u);
    EXPECT_EQ(ui.fileRequests[0].filter,
              QStringLiteral("P/ECEアプリ(*.LZH;*.ZIP;*.EXE;*.MKI;*.PFS;*.PEX) (*.LZH *.ZIP *.EXE *.MKI *.PFS *.PEX);;"
                             "アプリ格納書庫ファイル(*.LZH;*.ZIP;*.EXE) (*.LZH *.ZIP *.EXE);;"
                             "MOKUREN情報ファイル(*.MKI) (*.MKI);;P/ECE File set(*.PFS) (*.PFS);;"
                             "P/ECE実行イメージファイル(*.PEX) (*.PEX)"));
    // The request is for opening a file, not saving one.
    EXPECT_FALSE(ui.fileRequests[0].save);
    EXPECT_TRUE(ui.dialogTitles.empty());
    pcFile("m.pex", image("m"));
    ui.files.push_back(pcPath("m.pex"));
    choose("Games");
    window->menus().addApps->trigger();
    EXPECT_EQ(favourites().installFiles("Games"), QStringList{pcPath("m.pex")});
}

TEST_F(Intake, Cp932NamesAndReadmeFinder)
{
    const QByteArray so = "\x83\x5c";  // "ソ": its trail byte is a backslash
    // One entry uses a backslash separator and the other a slash. The image must end up at
    // jp/bin/ソ.mki, so the backslash splits folders while the trail byte inside ソ does not.
    ASSERT_TRUE(makePyZip(pcPath("jp.zip"), {{"doc/" + so + ".txt", "readme"}, {"bin\\" + so + ".pex", image("jp")}}));
    choose("Games");
    window->addApp(pcPath("jp.zip"));
    EXPECT_TRUE(ui.shown.empty()) << ui.shownTexts().join('|').toStdString();
    const QString info = at(QStringLiteral("jp/bin/ソ.mki"));
    EXPECT_EQ(favourites().installFiles("Games"), QStringList{info});
    // The readme finder looks only in the image's folder and below.
    EXPECT_EQ(readIni("INSTALL", "README", "none", info), "none");
    EXPECT_EQ(readIni("FILES", "PEX", "", info), QStringLiteral("ソ.pex"));
}

// Updating an app whose folder holds the user's changes: the files that would
// change are named first; Cancel leaves the folder as it was, OK updates it and says so.
TEST_F(Intake, UpdatingAnAppAsksBeforeReplacingTheUsersFiles)
{
    pcFile("v1/ringgame/ringgame.pex", image("ring"));
    pcFile("v1/ringgame/readme.txt", "version 1");
    ASSERT_TRUE(makeLzh(pcPath("v1"), pcPath("v1.lzh"), {"ringgame/ringgame.pex", "ringgame/readme.txt"}));
    // Renamed so the archive's name, and with it the unpack folder, is ringgame.
    QFile::rename(pcPath("v1.lzh"), pcPath("ringgame.lzh"));
    choose("Games");
    window->addApp(pcPath("ringgame.lzh"));
    ASSERT_TRUE(ui.shown.empty()) << ui.shownTexts().join('|').toStdString();
    const QString readme = at("ringgame/ringgame/readme.txt");
    writeFile(readme, "my notes");  // the user's own edit

    pcFile("v2/ringgame/ringgame.pex", image("ring 2"));
    pcFile("v2/ringgame/readme.txt", "version 2");
    pcFile("v2/ringgame/big.dat", QByteArray(5000, 'b'));
    QFile::remove(pcPath("ringgame.lzh"));
    ASSERT_TRUE(makeLzh(pcPath("v2"), pcPath("ringgame.lzh"),
                        {"ringgame/ringgame.pex", "ringgame/readme.txt", "ringgame/big.dat"}));
    // A snapshot taken before the update shows that Cancel adds nothing and leaves nothing behind.
    const QStringList before = baseContents();
    ui.answers.push_back(MsgAnswer::Cancel);
    window->addApp(pcPath("ringgame.lzh"));
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].icon, MsgIcon::Question);
    // Two files would change, readme.txt and the retitled ringgame.pex; big.dat is new and not
    // counted, so the question says "and 1 other".
    EXPECT_TRUE(ui.shown[0].text.contains(QStringLiteral("readme.txt ほか 1 件"))) << ui.shown[0].text.toStdString();
    EXPECT_EQ(readBytes(readme), "my notes");
    EXPECT_EQ(baseContents(), before);  // nothing added, nothing left behind

    ui.shown.clear();
    ui.answers.push_back(MsgAnswer::Ok);
    window->addApp(pcPath("ringgame.lzh"));
    // Two boxes: the question answered OK, then the report that the app was updated.
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(ui.shown[1].text, QStringLiteral("既に登録されているアプリを、書庫の内容で更新しました\r\n") + at("ringgame/"));
    EXPECT_EQ(readBytes(readme), "version 2");
    EXPECT_TRUE(QFile::exists(at("ringgame/ringgame/big.dat")));
    EXPECT_EQ(favourites().installFiles("Games").size(), 1);
}

// The box for an archive of a method this program cannot unpack names it and what to do.
TEST_F(Intake, AnOldMethodIsNamedInTheBox)
{
    // The raw archive is built with method "-lh1-"; nothing is unpacked and no folder is made.
    ASSERT_TRUE(makeRawLzh(pcPath("oldgame.lzh"), {{"OLD.PEX", image("old")}}, {}, {}, -1, 1, "-lh1-"));
    window->addApp(pcPath("oldgame.lzh"));
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("この書庫は、このプログラムでは展開できない圧縮方式（-lh1-）で作られています\r\n"
                                               "-lh5- 以降の方式で作り直した書庫をお使い下さい\r\n") +
                                    pcPath("oldgame.lzh"));
    EXPECT_EQ(ui.shown[0].icon, MsgIcon::Critical);
    EXPECT_FALSE(QFileInfo::exists(at("oldgame")));
}

// Files the desktop opens with the program come to the window, after any
// question it has open.
TEST_F(Intake, FilesFromTheDesktopWaitForAnOpenQuestion)
{
    pcFile("a.pex", image("Alpha"));
    window->show();
    QDialog question(window.get());
    question.setModal(true);
    question.show();
    // addApp must wait while the question is the active modal widget, so that is confirmed before
    // files arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == &question; }, 2000));
    choose("Games");
    window->takeFilesFromDesktop({pcPath("a.pex")});
    // After 400 ms with the question still open, the file has not been taken.
    QTest::qWait(400);
    EXPECT_TRUE(favourites().installFiles("Games").isEmpty());
    question.close();
    // Closing the question lets the waiting files in, within three seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !favourites().installFiles("Games").isEmpty(); }, 3000));
    EXPECT_EQ(favourites().installFiles("Games"), QStringList{pcPath("a.pex")});
}

// A disk that fills while an archive is unpacked: the box names the file, the
// system's reason and what to do; the library is as it was.
TEST_F(Intake, AFullDiskDuringUnpackingSaysWhyAndWhatToDo)
{
    pcFile("src/big/big.pex", image("Big"));
    pcFile("src/big/data.bin", QByteArray(200000, 'd'));
    ASSERT_TRUE(makeZip(pcPath("src"), pcPath("big.zip"), {"big/big.pex", "big/data.bin"}));
    choose("Games");
    const QStringList before = baseContents();
    {
        // The limit lasts only for this scope, so it is lifted before the checks. The box names
        // big/data.bin, the 200000-byte file, as the one that could not be written.
        const FileSizeLimit fullDisk(100000);
        window->addApp(pcPath("big.zip"));
    }
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("展開したファイルを書き込めませんでした\r\nbig/data.bin"));
    EXPECT_TRUE(ui.shown[0].detail.startsWith(QStringLiteral("理由: "))) << ui.shown[0].detail.toStdString();
    EXPECT_TRUE(ui.shown[0].detail.endsWith(QStringLiteral("ライブラリは元のままです")));
    // The unchanged base directory and the empty favourite show the partly written unpack was
    // undone.
    EXPECT_EQ(baseContents(), before);
    EXPECT_TRUE(favourites().installFiles("Games").isEmpty());
}
