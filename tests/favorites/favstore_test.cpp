/*
 * Tests the favourites store, which keeps favourites in a settings file in a fresh temporary
 * directory. The [Favorite] section holds the favourite names as a count N plus keys 1..N, and
 * each favourite's section lists its files the same way. Each test starts with an emptied settings
 * cache and ends with the globals reset. The tests check reads through the store and also the raw
 * file bytes, which use CRLF line ends and CP932 text.
 */
#include "common/cp932.h"
#include "common/globals.h"
#include "common/ini.h"
#include "favorites/favstore.h"
#include "support/fakeui.h"
#include "support/testfiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class Favourites : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clearing the cache stops values read from an earlier test's file from being served to
        // this one.
        ClearIniCache();
        // The temporary directory is new for each test, so every test starts with no settings
        // file.
        IniPath = DirWithSep(dir) + "MOKUREN.INI";
    }
    void TearDown() override { ResetGlobals(); }
    QString get(const QString& section, const QString& key) { return GetIni(section, key, "<none>", IniPath); }
    QTemporaryDir dir;
    FakeUi ui;
};

}  // namespace

TEST_F(Favourites, NoFavouriteSectionGivesNoNames)
{
    EXPECT_TRUE(GetFavList().isEmpty());
    EXPECT_TRUE(GetFavSoft("x").isEmpty());
}

TEST_F(Favourites, MissingNamesReadErrAndCountsReadTheirLeadingNumber)
{
    // "N=2x" counts as 2 because only its leading number is read, and a listed key that is absent
    // reads as "Err".
    WriteBytes(IniPath, "[Favorite]\r\nN=3\r\n1=a\r\n3=c\r\n[a]\r\nN=2x\r\n1=p\r\n");
    EXPECT_EQ(GetFavList(), (QStringList{"a", "Err", "c"}));
    EXPECT_EQ(GetFavSoft("a"), (QStringList{"p", "Err"}));
    // "x3" has no leading number, so the count is 0 and the list is empty.
    WriteBytes(IniPath, "[Favorite]\r\nN=x3\r\n1=a\r\n");
    EXPECT_TRUE(GetFavList().isEmpty());
}

TEST_F(Favourites, AddCreatesTheSectionAndAppends)
{
    AddFavSoft(QStringLiteral("ゲーム"), "/a.pex");
    // The Japanese section name shows that the file is written in CP932.
    EXPECT_EQ(ReadBytes(IniPath), cp932::encode(QStringLiteral("[ゲーム]\r\nN=1\r\n1=/a.pex\r\n")));
    EXPECT_EQ(get(QStringLiteral("ゲーム"), "N"), "1");
    EXPECT_EQ(get(QStringLiteral("ゲーム"), "1"), "/a.pex");
    AddFavSoft(QStringLiteral("ゲーム"), "/b.pex");
    EXPECT_EQ(GetFavSoft(QStringLiteral("ゲーム")), (QStringList{"/a.pex", "/b.pex"}));
}

TEST_F(Favourites, DeleteKeepsTheKeysDense)
{
    for (const char* f : {"/1", "/2", "/3"})
        AddFavSoft("F", f);
    // Removing "/2" moves "/3" down from key 3 to key 2 and drops key 3, so keys 1..N stay without
    // gaps.
    DelFavSoft("F", "/2");
    EXPECT_EQ(get("F", "N"), "2");
    EXPECT_EQ(get("F", "1"), "/1");
    EXPECT_EQ(get("F", "2"), "/3");
    EXPECT_EQ(get("F", "3"), "<none>");
    DelFavSoft("F", "/1");
    DelFavSoft("F", "/3");
    EXPECT_EQ(get("F", "N"), "0");
    EXPECT_EQ(get("F", "1"), "<none>");
    // When the last file goes, the section remains with only N=0.
    EXPECT_EQ(ReadBytes(IniPath), "[F]\r\nN=0\r\n");
}

TEST_F(Favourites, DeleteOfAnUnlistedFileWritesNothing)
{
    AddFavSoft("F", "/1");
    QByteArray before = ReadBytes(IniPath);
    DelFavSoft("F", "/other");
    // Only an exact match is removed: "/1 " with its trailing space leaves the file byte for byte
    // as it was.
    DelFavSoft("F", "/1 ");
    EXPECT_EQ(ReadBytes(IniPath), before);
}

TEST_F(Favourites, DeleteOfAFileListedTwiceRemovesBoth)
{
    // "/x" sits at keys 1 and 3; after the delete "/y" is at key 1 and key 2 is gone.
    WriteBytes(IniPath, "[F]\r\nN=3\r\n1=/x\r\n2=/y\r\n3=/x\r\n");
    DelFavSoft("F", "/x");
    EXPECT_EQ(GetFavSoft("F"), QStringList{"/y"});
    EXPECT_EQ(get("F", "2"), "<none>");
}

TEST_F(Favourites, RenameMovesTheEntries)
{
    AddFavSoft("Old", "/1");
    AddFavSoft("Old", "/2");
    // The extra section is written past the store, so the cache is cleared to make the store see
    // it.
    WriteBytes(IniPath, ReadBytes(IniPath) + "[Other]\r\nK=v\r\n");
    ClearIniCache();
    RenFav("Old", "New");
    EXPECT_EQ(GetFavSoft("New"), (QStringList{"/1", "/2"}));
    EXPECT_EQ(get("Old", "N"), "<none>");
    EXPECT_EQ(get("Other", "K"), "v");
}

TEST_F(Favourites, RenameOfAFavouriteWithoutSection)
{
    // Renaming a favourite that has no section still gives the new section a count of 0.
    RenFav("Never", "Now");
    EXPECT_EQ(get("Now", "N"), "0");
}

TEST_F(Favourites, RenameToTheSameSectionWritesNothing)
{
    AddFavSoft("Name", "/1");
    QByteArray before = ReadBytes(IniPath);
    // The section names differ only in case and so name the same section; the rename writes
    // nothing.
    RenFav("Name", "NAME");
    EXPECT_EQ(ReadBytes(IniPath), before);
}

TEST_F(Favourites, DeleteFavouriteRemovesItsSectionOnly)
{
    PutFavList({"A", "B"});
    AddFavSoft("A", "/1");
    // Deleting a favourite removes its own section but leaves its name in the [Favorite] list.
    DelFav("A");
    EXPECT_EQ(get("A", "N"), "<none>");
    EXPECT_EQ(GetFavList(), (QStringList{"A", "B"}));
}

TEST_F(Favourites, PutListReplacesTheNames)
{
    PutFavList({"1a", "2b", "3c", "4d", "5e"});
    // Going from five names to two removes keys 3 to 5 as well as rewriting N.
    PutFavList({"x", "y"});
    EXPECT_EQ(GetFavList(), (QStringList{"x", "y"}));
    for (const char* k : {"3", "4", "5"})
        EXPECT_EQ(get("Favorite", k), "<none>") << k;
    PutFavList({});
    EXPECT_EQ(get("Favorite", "N"), "0");
    EXPECT_EQ(ReadBytes(IniPath), "[Favorite]\r\nN=0\r\n");
}
