#include "common/cp932.h"
#include "common/ini.h"
#include "common/numbers.h"
#include "common/settings.h"
#include "favorites/carryover.h"
#include "favorites/favouritenames.h"
#include "favorites/favouritesstore.h"
#include "support/testfiles.h"
#include "support/testhooks.h"

#include <QFile>
#include <QFileInfo>

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class Favourites : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearIniCache();
        settings.iniPath = dirWithSeparator(dir) + "MOKUREN.INI";
    }
    FavouritesStore favourites() const { return FavouritesStore(settings.iniPath); }
    QString get(const QString& section, const QString& key) { return readIni(section, key, "<none>", settings.iniPath); }
    QTemporaryDir dir;
    Settings settings;
};

}  // namespace

TEST_F(Favourites, NoFavouriteSectionGivesNoNames)
{
    EXPECT_TRUE(favourites().names().isEmpty());
    EXPECT_TRUE(favourites().installFiles("x").isEmpty());
}

TEST_F(Favourites, MissingNamesReadErrAndCountsReadTheirLeadingNumber)
{
    writeBytes(settings.iniPath, "[Favorite]\r\nN=3\r\n1=a\r\n3=c\r\n[a]\r\nN=2x\r\n1=p\r\n");
    EXPECT_EQ(favourites().names(), (QStringList{"a", "Err", "c"}));
    EXPECT_EQ(favourites().installFiles("a"), (QStringList{"p", "Err"}));
    writeBytes(settings.iniPath, "[Favorite]\r\nN=x3\r\n1=a\r\n");
    EXPECT_TRUE(favourites().names().isEmpty());
}

TEST_F(Favourites, AddCreatesTheSectionAndAppends)
{
    favourites().addApp(QStringLiteral("ゲーム"), "/a.pex");
    EXPECT_EQ(readBytes(settings.iniPath), cp932::encode(QStringLiteral("[ゲーム]\r\nN=1\r\n1=/a.pex\r\n")));
    EXPECT_EQ(get(QStringLiteral("ゲーム"), "N"), "1");
    EXPECT_EQ(get(QStringLiteral("ゲーム"), "1"), "/a.pex");
    favourites().addApp(QStringLiteral("ゲーム"), "/b.pex");
    EXPECT_EQ(favourites().installFiles(QStringLiteral("ゲーム")), (QStringList{"/a.pex", "/b.pex"}));
}

TEST_F(Favourites, DeleteKeepsTheKeysDense)
{
    for (const char* f : {"/1", "/2", "/3"})
        favourites().addApp("F", f);
    favourites().removeApp("F", "/2");
    EXPECT_EQ(get("F", "N"), "2");
    EXPECT_EQ(get("F", "1"), "/1");
    EXPECT_EQ(get("F", "2"), "/3");
    EXPECT_EQ(get("F", "3"), "<none>");
    favourites().removeApp("F", "/1");
    favourites().removeApp("F", "/3");
    EXPECT_EQ(get("F", "N"), "0");
    EXPECT_EQ(get("F", "1"), "<none>");
    EXPECT_EQ(readBytes(settings.iniPath), "[F]\r\nN=0\r\n");
}

TEST_F(Favourites, DeleteOfAnUnlistedFileWritesNothing)
{
    favourites().addApp("F", "/1");
    QByteArray before = readBytes(settings.iniPath);
    favourites().removeApp("F", "/other");
    favourites().removeApp("F", "/1 ");
    EXPECT_EQ(readBytes(settings.iniPath), before);
}

TEST_F(Favourites, DeleteOfAFileListedTwiceRemovesBoth)
{
    writeBytes(settings.iniPath, "[F]\r\nN=3\r\n1=/x\r\n2=/y\r\n3=/x\r\n");
    favourites().removeApp("F", "/x");
    EXPECT_EQ(favourites().installFiles("F"), QStringList{"/y"});
    EXPECT_EQ(get("F", "2"), "<none>");
}

TEST_F(Favourites, RenameMovesTheEntries)
{
    favourites().addApp("Old", "/1");
    favourites().addApp("Old", "/2");
    writeBytes(settings.iniPath, readBytes(settings.iniPath) + "[Other]\r\nK=v\r\n");
    clearIniCache();
    favourites().rename("Old", "New");
    EXPECT_EQ(favourites().installFiles("New"), (QStringList{"/1", "/2"}));
    EXPECT_EQ(get("Old", "N"), "<none>");
    EXPECT_EQ(get("Other", "K"), "v");
}

TEST_F(Favourites, RenameOfAFavouriteWithoutSection)
{
    favourites().rename("Never", "Now");
    EXPECT_EQ(get("Now", "N"), "0");
}

TEST_F(Favourites, RenameToTheSameSectionWritesNothing)
{
    favourites().addApp("Name", "/1");
    QByteArray before = readBytes(settings.iniPath);
    favourites().rename("Name", "NAME");
    EXPECT_EQ(readBytes(settings.iniPath), before);
}

TEST_F(Favourites, DeleteFavouriteRemovesItsSectionOnly)
{
    favourites().setNames({"A", "B"});
    favourites().addApp("A", "/1");
    favourites().remove("A");
    EXPECT_EQ(get("A", "N"), "<none>");
    EXPECT_EQ(favourites().names(), (QStringList{"A", "B"}));
}

TEST_F(Favourites, PutListReplacesTheNames)
{
    favourites().setNames({"1a", "2b", "3c", "4d", "5e"});
    favourites().setNames({"x", "y"});
    EXPECT_EQ(favourites().names(), (QStringList{"x", "y"}));
    for (const char* k : {"3", "4", "5"})
        EXPECT_EQ(get("Favorite", k), "<none>") << k;
    favourites().setNames({});
    EXPECT_EQ(get("Favorite", "N"), "0");
    EXPECT_EQ(readBytes(settings.iniPath), "[Favorite]\r\nN=0\r\n");
}

TEST_F(Favourites, NamesWithBracketsOrBlanksKeepTheirApps)
{
    const QStringList names{"[New", "RPG"};
    favourites().setNames(names);
    for (int round = 0; round < 2; ++round)
        for (const QString& name : names)
            favourites().addApp(name, "/" + name + QString::number(round) + ".pex");
    for (const QString& name : names)
        EXPECT_EQ(favourites().installFiles(name), (QStringList{"/" + name + "0.pex", "/" + name + "1.pex"}))
            << name.toStdString();
    // A "]" would end the section's name early, as Windows reads it: the file refuses it.
    const QByteArray before = readBytes(settings.iniPath);
    for (const char* name : {"A]B", "[New]"})
        EXPECT_FALSE(favourites().addApp(name, "/x.pex")) << name;
    EXPECT_EQ(readBytes(settings.iniPath), before);
    // A section a Windows-made file wrote with blanks inside its brackets is the same favourite.
    writeBytes(settings.iniPath, readBytes(settings.iniPath) + "[ Blank ]\r\nN=1\r\n1=/b.pex\r\n");
    clearIniCache();
    favourites().addApp("Blank", "/c.pex");
    EXPECT_EQ(favourites().installFiles("Blank"), (QStringList{"/b.pex", "/c.pex"}));
    EXPECT_EQ(readBytes(settings.iniPath).count("Blank"), 1);
}

// A favourite's list is read whole; it must give what reading key by key gives.
TEST_F(Favourites, ListReadWholeAgreesWithReadingEachKey)
{
    const char* sections[] = {
        "[S]\r\nN=3\r\n1=a\r\n2=b\r\n3=c\r\n",
        "[S]\r\nN=4\r\n3=c\r\n1=a\r\n",                        // out of order, holes
        "[S]\r\nN=3\r\n 2 = b \r\n1=\r\n",                     // blanks, an empty value
        "[S]\r\nN=5\r\n01=x\r\n+2=y\r\n3.0=z\r\n4=first\r\n4=second\r\n",
        "[S]\r\nN=2\r\n1=a\r\n[s]\r\n2=only in the repeated section\r\n",
        "[S]\r\nN=2\r\n1=\"quoted\"\r\n2='half\r\n",
        "[S]\r\nN=3\r\nN=9\r\n1=a\r\n7=beyond\r\n0=zero\r\n",
        "[S]\r\nN=32767\r\n",
        "[S]\r\nN=-2\r\n1=a\r\n",
        "[T]\r\nN=2\r\n1=a\r\n",                               // no such section
        "[S]\r\nN=2\r\n1=\x83\x5c\x95\x5c\r\n",                 // CP932 with trail bytes 0x5C
    };
    for (const char* body : sections) {
        writeBytes(settings.iniPath, body);
        clearIniCache();
        QStringList keyByKey;
        const int n = leadingCount(readIni("S", "N", "0", settings.iniPath));
        for (int i = 1; i <= n; ++i)
            keyByKey << readIni("S", QString::number(i), "Err", settings.iniPath);
        EXPECT_EQ(favourites().installFiles("S"), keyByKey) << body;
    }
}

// Near a full disk a change is written whole or not at all: a rename that
// wrote key by key once left the new section with a third of its entries
// after removing the old one.
TEST_F(Favourites, EachChangeIsOneWriteAllOrNothing)
{
    QStringList apps;
    for (int i = 1; i <= 600; ++i)
        apps << QStringLiteral("/home/user/pece/apps/game%1/GAME.MKI").arg(i);
    ASSERT_TRUE(favourites().setNames({"Games", "Tools"}));
    for (const QString& app : apps)
        ASSERT_TRUE(favourites().addApp("Games", app));
    const qint64 size = QFileInfo(settings.iniPath).size();
    {
        // Room for the file once renamed, not for both sections at once.
        const FileSizeLimit nearlyFull(size + 64);
        EXPECT_TRUE(favourites().rename("Games", "Spiele"));
    }
    EXPECT_EQ(favourites().installFiles("Spiele"), apps);
    EXPECT_EQ(get("Games", "N"), "<none>");

    const QByteArray before = readBytes(settings.iniPath);
    {
        const FileSizeLimit full(size / 2);
        EXPECT_FALSE(favourites().rename("Spiele", "Games"));
        EXPECT_FALSE(favourites().removeApp("Spiele", apps[0]));
        EXPECT_FALSE(favourites().addApp("Tools", apps[0]));
        EXPECT_FALSE(favourites().setNames({"Tools", "Spiele"}));
    }
    clearIniCache();
    EXPECT_EQ(readBytes(settings.iniPath), before);
}

// A settings file from the Windows program: its entries name C:\ paths. Each
// app is found below the present base directory by its path below the old
// base, letter case aside; one write moves those found, the rest stay.
TEST_F(Favourites, EntriesFromAnotherMachineAreFoundBelowTheBaseDirectory)
{
    QTemporaryDir base;
    const QString apps = dirWithSeparator(base);
    writeBytes(apps + "game/game.pex", "g");
    writeBytes(apps + "tool/TOOL.MKI", "[INSTALL]\r\n");
    writeBytes(apps + "here/here.pex", "h");
    const QByteArray before = "[MAIN]\r\nDIR=" + apps.toUtf8() + "\r\n[Favorite]\r\nN=2\r\n1=Games\r\n2=Tools\r\n"
                              "[Games]\r\nN=3\r\n1=C:\\Users\\me\\apps\\game\\GAME.PEX\r\n"
                              "2=C:\\Users\\me\\apps\\gone\\gone.pex\r\n3=" + (apps + "here/here.pex").toUtf8() + "\r\n"
                              "[Tools]\r\nN=1\r\n1=C:\\Users\\me\\apps\\tool\\tool.mki\r\n";
    writeBytes(settings.iniPath, before);
    FavouritesStore store = favourites();
    const CarryOver plan = planCarryOver(store, apps);
    EXPECT_EQ(plan.oldBase, "C:\\Users\\me\\apps\\");
    EXPECT_EQ(plan.found.value("C:\\Users\\me\\apps\\game\\GAME.PEX"), apps + "game/game.pex");
    EXPECT_EQ(plan.found.value("C:\\Users\\me\\apps\\tool\\tool.mki"), apps + "tool/TOOL.MKI");
    EXPECT_EQ(plan.found.size(), 2);
    EXPECT_EQ(plan.notFound, QStringList{"C:\\Users\\me\\apps\\gone\\gone.pex"});
    EXPECT_EQ(readBytes(settings.iniPath), before);  // planning writes nothing

    ASSERT_TRUE(applyCarryOver(store, plan));
    EXPECT_EQ(store.installFiles("Games"),
              (QStringList{apps + "game/game.pex", "C:\\Users\\me\\apps\\gone\\gone.pex", apps + "here/here.pex"}));
    EXPECT_EQ(store.installFiles("Tools"), QStringList{apps + "tool/TOOL.MKI"});
    // Done once: nothing found to move again but the one that is not here.
    const CarryOver again = planCarryOver(store, apps);
    EXPECT_TRUE(again.found.isEmpty());
    EXPECT_EQ(again.notFound, QStringList{"C:\\Users\\me\\apps\\gone\\gone.pex"});
}

// One app alone shares only its own folder: the old base is found above it.
TEST_F(Favourites, ASingleCarriedEntryFindsItsAppFolder)
{
    QTemporaryDir base;
    const QString apps = dirWithSeparator(base);
    writeBytes(apps + "Game/GAME.PEX", "g");
    writeBytes(settings.iniPath, "[Favorite]\r\nN=1\r\n1=G\r\n[G]\r\nN=1\r\n1=D:\\old\\lib\\game\\game.pex\r\n");
    const CarryOver plan = planCarryOver(favourites(), apps);
    EXPECT_EQ(plan.oldBase, "D:\\old\\lib\\");
    EXPECT_EQ(plan.found.value("D:\\old\\lib\\game\\game.pex"), apps + "Game/GAME.PEX");
    EXPECT_TRUE(plan.notFound.isEmpty());
}

// The move is one write: a disk that takes none of it leaves every entry as it was.
TEST_F(Favourites, ACarryOverTheDiskRefusesChangesNothing)
{
    QTemporaryDir base;
    const QString apps = dirWithSeparator(base);
    writeBytes(apps + "game/game.pex", "g");
    writeBytes(apps + "tool/tool.pex", "t");
    QByteArray before = "[Favorite]\r\nN=1\r\n1=G\r\n[G]\r\nN=2\r\n1=C:\\apps\\game\\game.pex\r\n2=C:\\apps\\tool\\tool.pex\r\n";
    before += "[Padding]\r\n" + QByteArray(300, 'p') + "\r\n";  // larger than the disk lets a file grow
    writeBytes(settings.iniPath, before);
    FavouritesStore store = favourites();
    const CarryOver plan = planCarryOver(store, apps);
    ASSERT_EQ(plan.found.size(), 2);
    {
        const FileSizeLimit fullDisk(64);
        EXPECT_FALSE(applyCarryOver(store, plan));
    }
    EXPECT_EQ(readBytes(settings.iniPath), before);
    clearIniCache();
    EXPECT_EQ(store.installFiles("G"), (QStringList{"C:\\apps\\game\\game.pex", "C:\\apps\\tool\\tool.pex"}));
    EXPECT_TRUE(applyCarryOver(store, plan));  // room again: both move
    EXPECT_EQ(store.installFiles("G"), (QStringList{apps + "game/game.pex", apps + "tool/tool.pex"}));
}

// Entries that cannot be moved are left as they are and named, and spoil
// nothing: the old base comes from the entries of a drive letter or "/" with
// a folder only, and an entry moves only to a file that really lies below the
// base directory, links followed.
TEST_F(Favourites, OddEntriesAreLeftAsTheyAreAndSpoilNothing)
{
    QTemporaryDir root;
    const QString top = dirWithSeparator(root);
    const QString apps = top + "x/y/apps/";
    writeBytes(apps + "game/game.pex", "g");
    writeBytes(apps + "tool/TOOL.PEX", "t");
    writeBytes(top + "outside/evil.pex", "e");
    ASSERT_TRUE(QFile::link(top + "outside", apps + "linked"));
    ASSERT_TRUE(QFile::link(top + "outside/evil.pex", apps + "linkfile.pex"));
    const QString game = "C:\\Users\\me\\apps\\game\\game.pex";
    const QString tool = "C:\\Users\\me\\apps\\tool\\tool.pex";
    const QString longEntry = "C:\\Users\\me\\apps\\" + QString(3960, 'x') + "\\game.pex";
    const QString climbing = top + "gone/apps/../../../outside/evil.pex";  // its folders are not here
    const QString longName = QString(236, 'g') + ".pex";
    writeBytes(apps + "game/" + longName, "l");
    const QString longPlace = "C:\\a\\game\\" + longName;  // 250 bytes; below the base directory, more than 255
    struct Case {
        const char* what;
        QStringList entries;
        QString oldBase;
        QStringList found;  // the entries moved, each to its own file below apps
        QStringList notFound;
        QStringList leftAsIs;
    } cases[] = {
        {"an entry that climbs out with ..", {game, "C:\\Users\\me\\apps\\..\\..\\..\\outside\\evil.pex"},
         "C:\\Users\\me\\apps\\", {game}, {}, {"C:\\Users\\me\\apps\\..\\..\\..\\outside\\evil.pex"}},
        {"a network share", {"\\\\server\\share\\apps\\tool\\tool.pex", game, tool}, "C:\\Users\\me\\apps\\",
         {game, tool}, {}, {"\\\\server\\share\\apps\\tool\\tool.pex"}},
        {"a folder linked out of the base directory", {"C:\\Users\\me\\apps\\linked\\evil.pex", game},
         "C:\\Users\\me\\apps\\", {game}, {}, {"C:\\Users\\me\\apps\\linked\\evil.pex"}},
        {"a file linked out of the base directory", {"C:\\Users\\me\\apps\\linkfile.pex", game},
         "C:\\Users\\me\\apps\\", {game}, {}, {"C:\\Users\\me\\apps\\linkfile.pex"}},
        {"a relative path, a . folder and a drive with no folder",
         {"apps\\game\\game.pex", "C:\\Users\\me\\apps\\.\\game\\game.pex", "C:\\game.pex", tool},
         "C:\\Users\\me\\apps\\", {tool}, {}, {"apps\\game\\game.pex", "C:\\Users\\me\\apps\\.\\game\\game.pex", "C:\\game.pex"}},
        {"a path of this machine's form that climbs", {climbing, game}, "C:\\Users\\me\\apps\\", {game}, {}, {climbing}},
        {"a long entry, as the file gives it back", {longEntry, game}, "C:\\Users\\me\\apps\\", {game},
         {longEntry.left(255)}, {}},
        {"an entry twice, Err and empty ones", {game, "Err", "", game, tool}, "C:\\Users\\me\\apps\\", {game, tool}, {}, {}},
        {"only odd entries", {"\\\\server\\share\\game.pex", "game\\game.pex"}, "", {}, {},
         {"\\\\server\\share\\game.pex", "game\\game.pex"}},
        // One entry from elsewhere on the old disk loses only itself.
        {"a stray on another drive", {game, tool, "D:\\old\\x.pex"}, "C:\\Users\\me\\apps\\", {game, tool},
         {"D:\\old\\x.pex"}, {}},
        {"a stray higher up", {"C:\\Temp\\x.pex", game, tool}, "C:\\Users\\me\\apps\\", {game, tool},
         {"C:\\Temp\\x.pex"}, {}},
        {"a stray beside", {game, "C:\\Users\\me\\Desktop\\y.pex", tool}, "C:\\Users\\me\\apps\\",
         {game, tool}, {"C:\\Users\\me\\Desktop\\y.pex"}, {}},
        // The settings file keeps 255 bytes of a value: a place longer than that would read back as another.
        {"a place too long to keep", {"C:\\a\\game\\game.pex", longPlace}, "C:\\a\\", {"C:\\a\\game\\game.pex"},
         {}, {longPlace}},
    };
    const QHash<QString, QString> movedTo{{game, apps + "game/game.pex"},
                                          {tool, apps + "tool/TOOL.PEX"},
                                          {"C:\\a\\game\\game.pex", apps + "game/game.pex"}};
    for (const Case& c : cases) {
        QByteArray text = "[Favorite]\r\nN=1\r\n1=F\r\n[F]\r\nN=" + QByteArray::number(c.entries.size()) + "\r\n";
        for (qsizetype i = 0; i < c.entries.size(); ++i)
            text += QByteArray::number(i + 1) + "=" + c.entries[i].toUtf8() + "\r\n";
        writeBytes(settings.iniPath, text);
        clearIniCache();
        const CarryOver plan = planCarryOver(favourites(), apps);
        EXPECT_EQ(plan.oldBase, c.oldBase) << c.what;
        QHash<QString, QString> found;
        for (const QString& entry : c.found)
            found.insert(entry, movedTo.value(entry));
        EXPECT_EQ(plan.found, found) << c.what;
        EXPECT_EQ(plan.notFound, c.notFound) << c.what;
        EXPECT_EQ(plan.leftAsIs, c.leftAsIs) << c.what;
    }
}

// 32,767 favourites that all read "Err", and an "Err" favourite of 32,767
// entries that read "Err" too: nothing to move, nothing named.
TEST_F(Favourites, AFileOfErrFavouritesPlansNothing)
{
    QTemporaryDir base;
    writeBytes(settings.iniPath, "[Favorite]\r\nN=32767\r\n[Err]\r\nN=32767\r\n");
    const CarryOver plan = planCarryOver(favourites(), dirWithSeparator(base));
    EXPECT_TRUE(plan.empty());
    EXPECT_EQ(plan.oldBase, "");
}

// A favourite the list of names holds many times has its entries moved once.
TEST_F(Favourites, AFavouriteListedManyTimesHasItsEntriesMoved)
{
    QTemporaryDir base;
    const QString apps = dirWithSeparator(base);
    writeBytes(apps + "game/game.pex", "g");
    writeBytes(settings.iniPath, "[Favorite]\r\nN=400\r\n1=G\r\n2=g\r\n[G]\r\nN=1\r\n1=C:\\apps\\game\\game.pex\r\n"
                                 "[Err]\r\nN=400\r\n");
    FavouritesStore store = favourites();
    const CarryOver plan = planCarryOver(store, apps);
    ASSERT_EQ(plan.found.size(), 1);
    ASSERT_TRUE(applyCarryOver(store, plan));
    EXPECT_EQ(store.installFiles("G"), QStringList{apps + "game/game.pex"});
    EXPECT_EQ(store.installFiles("Err"), QStringList(400, "Err"));
}

// A favourite is a section of the settings file: none may take the name of a
// section the program keeps there itself, in any letter case, the device
// library's included; other names stay free.
TEST_F(Favourites, NamesTheSettingsFileUsesAreRefused)
{
    const struct {
        const char* name;
        bool refused;
    } cases[] = {
        {"MAIN", true}, {"window", true}, {"Backup", true}, {"DEVICE", true}, {"device", true},
        {"Favorite", true}, {"DEVICES", false}, {"ゲーム", false}, {"PIECE", false},
    };
    for (const auto& c : cases) {
        const QString problem = favouriteNameProblem(QString::fromUtf8(c.name), {});
        EXPECT_EQ(problem.contains(QStringLiteral("設定ファイルが使う名前")), c.refused) << c.name << ": "
                                                                                        << problem.toStdString();
    }
}
