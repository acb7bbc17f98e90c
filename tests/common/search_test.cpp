#include "common/paths.h"
#include "common/search.h"
#include "support/testfiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class Search : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString root() const { return DirWithSep(dir); }
    void touch(const QString& rel) { WriteBytes(root() + NativeSeparators(rel), "x"); }
    QTemporaryDir dir;
};

}  // namespace

TEST(Wildcard, MatchesLikeWindows)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.txt", "README.TXT", true}, {"readme*.txt", "Readme_J.txt", true}, {"*.txt", "a.txt.bak", false},
        {"?.pex", "a.pex", true},      {"?.pex", "ab.pex", false},           {"*.*", "noext", true},
        {"piece.inf", "PIECE.INF", true}, {"a*b*c", "aXXbYYc", true},       {"a*b*c", "aXXbYY", false},
        {"*", "", true},
        {"*.PEX", "game.pex", true},      {"*.PEX", "pex", false},             {"*.PEX", ".pex", true},
        {"*.MKI", "a.mkii", false},       {"*.pex", "ゲーム.PEX", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchWildcard(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
}

TEST_F(Search, TopDirectoryWinsOverSubdirectories)
{
    touch("a/readme.txt");
    touch("readme.txt");
    EXPECT_EQ(SearchFile(dir.path(), "readme.txt"), root() + "readme.txt");
}

TEST_F(Search, DepthFirstInCaseInsensitiveNameOrder)
{
    touch("b/deep/x.txt");
    touch("C/x.txt");
    touch("a/other.dat");
    touch("a/sub/x.txt");
    // a's whole tree comes before b, and b before C.
    EXPECT_EQ(SearchFile(root(), "x.txt"), root() + NativeSeparators("a/sub/x.txt"));
    QDir(root() + "a").removeRecursively();
    EXPECT_EQ(SearchFile(root(), "X.TXT"), root() + NativeSeparators("b/deep/x.txt"));
}

TEST_F(Search, HiddenEntriesAndDirectoriesAreNotMatched)
{
    touch(".hidden/x.txt");
    touch(".x.txt");
    QDir().mkpath(root() + "x.txt.d");
    EXPECT_EQ(SearchFile(root(), "*.txt"), "");
    EXPECT_EQ(SearchFile(root(), "x.txt*"), "");
}

TEST_F(Search, NothingFoundGivesEmpty)
{
    touch("a/b/c/d.dat");
    EXPECT_EQ(SearchFile(root(), "*.txt"), "");
    EXPECT_EQ(SearchFile(root() + "missing", "*.txt"), "");
}

TEST_F(Search, FirstFileInNameOrderWins)
{
    touch("B.txt");
    touch("a.txt");
    EXPECT_EQ(SearchFile(root(), "*.txt"), root() + "a.txt");
}

TEST_F(Search, ListDirIsCaseInsensitivelySortedAndVisibleOnly)
{
    touch("b.pex");
    touch("A.pex");
    touch("c.PEX");
    touch(".dot");
    QDir().mkpath(root() + "Sub");
    QDir().mkpath(root() + "SYSTEM");
    EXPECT_EQ(ListDir(root(), DirEntries::Files), (QStringList{"A.pex", "b.pex", "c.PEX"}));
    EXPECT_EQ(ListDir(root(), DirEntries::Dirs), (QStringList{"Sub", "SYSTEM"}));
}

TEST_F(Search, ResolveCaseFindsEachComponentWithoutCase)
{
    touch("Game/Data/GAME.PEX");
    EXPECT_EQ(ResolveCase(root() + NativeSeparators("game/DATA/game.pex")),
              root() + NativeSeparators("Game/Data/GAME.PEX"));
    EXPECT_EQ(ResolveCase(root() + NativeSeparators("Game/Data/GAME.PEX")),
              root() + NativeSeparators("Game/Data/GAME.PEX"));
    EXPECT_EQ(ResolveCase(root() + NativeSeparators("game/nothere/game.pex")), "");
    EXPECT_EQ(ResolveCase(""), "");
}

TEST_F(Search, FindPathOfFullPathsAndBareNames)
{
    touch("Piece.inf");
    EXPECT_EQ(FindPath(root() + "piece.INF"), root() + "Piece.inf");
    EXPECT_EQ(FindPath(dir.path()), dir.path());
    EXPECT_EQ(FindPath(root() + "none.txt"), "");
    EXPECT_EQ(FindPath(""), "");
    // A bare name is looked for beside the program, among other places.
    SetProgramDirForTesting(QDir::toNativeSeparators(dir.path()));
    EXPECT_EQ(FindPath("PIECE.INF"), root() + "Piece.inf");
    SetProgramDirForTesting(QString());
}

TEST_F(Search, FindPathRefusesResultsLongerThanTheBuffer)
{
    QString deep = root();
    while (deep.size() < 260)
        deep += "abcdefghij" + QString(kSep);
    WriteBytes(deep + "f.txt", "x");
    EXPECT_EQ(FindPath(deep + "f.txt"), "");
}

TEST_F(Search, JapaneseNamesOnDisk)
{
    touch(QStringLiteral("ゲーム/テスト.PEX"));
    EXPECT_EQ(ListDir(root(), DirEntries::Dirs), QStringList{QStringLiteral("ゲーム")});
    EXPECT_EQ(ListDir(root() + QStringLiteral("ゲーム"), DirEntries::Files), QStringList{QStringLiteral("テスト.PEX")});
    EXPECT_EQ(SearchFile(root(), "*.pex"), root() + NativeSeparators(QStringLiteral("ゲーム/テスト.PEX")));
    EXPECT_EQ(EncodeFileName(QStringLiteral("/a/ゲーム")), QStringLiteral("/a/ゲーム").toUtf8());
    EXPECT_EQ(DecodeFileName("plain.pex"), "plain.pex");
}
