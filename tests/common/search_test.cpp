/*
 * Tests file lookup in directory trees: the Search fixture gives each test a fresh temporary
 * directory, and touch writes a one-byte file at a slash-separated path below it. searchFile is
 * held to checking the top directory before descending, visiting subdirectories depth-first in
 * case-insensitive name order, skipping hidden entries and directories, and giving empty when
 * nothing matches. listDir, resolveCase, findPath and the file-name codecs are checked against
 * names whose case or script differs from what is asked.
 */
#include "common/paths.h"
#include "common/search.h"
#include "support/testfiles.h"
#include "support/testhooks.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class Search : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Ends in a separator, so expected paths are built by plain concatenation.
    QString root() const { return dirWithSeparator(dir); }
    void touch(const QString& rel) { writeBytes(root() + nativeSeparators(rel), "x"); }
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
        EXPECT_EQ(matchWildcard(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
}

TEST_F(Search, TopDirectoryWinsOverSubdirectories)
{
    touch("a/readme.txt");
    touch("readme.txt");
    // Given a root without a trailing separator, the result still has one between folder and name.
    EXPECT_EQ(searchFile(dir.path(), "readme.txt"), root() + "readme.txt");
}

TEST_F(Search, DepthFirstInCaseInsensitiveNameOrder)
{
    touch("b/deep/x.txt");
    touch("C/x.txt");
    touch("a/other.dat");
    touch("a/sub/x.txt");
    // a's whole tree comes before b, and b before C.
    EXPECT_EQ(searchFile(root(), "x.txt"), root() + nativeSeparators("a/sub/x.txt"));
    // With a gone, b comes before C although by code point 'C' sorts first.
    QDir(root() + "a").removeRecursively();
    EXPECT_EQ(searchFile(root(), "X.TXT"), root() + nativeSeparators("b/deep/x.txt"));
}

TEST_F(Search, HiddenEntriesAndDirectoriesAreNotMatched)
{
    touch(".hidden/x.txt");
    touch(".x.txt");
    QDir().mkpath(root() + "x.txt.d");
    // Neither the hidden file, the file in a hidden folder nor the folder named x.txt.d counts as
    // a match.
    EXPECT_EQ(searchFile(root(), "*.txt"), "");
    EXPECT_EQ(searchFile(root(), "x.txt*"), "");
}

TEST_F(Search, NothingFoundGivesEmpty)
{
    touch("a/b/c/d.dat");
    EXPECT_EQ(searchFile(root(), "*.txt"), "");
    // A root that does not exist gives empty rather than an error.
    EXPECT_EQ(searchFile(root() + "missing", "*.txt"), "");
}

TEST_F(Search, FirstFileInNameOrderWins)
{
    touch("B.txt");
    touch("a.txt");
    EXPECT_EQ(searchFile(root(), "*.txt"), root() + "a.txt");
}

TEST_F(Search, ListDirIsCaseInsensitivelySortedAndVisibleOnly)
{
    touch("b.pex");
    touch("A.pex");
    touch("c.PEX");
    touch(".dot");
    QDir().mkpath(root() + "Sub");
    QDir().mkpath(root() + "SYSTEM");
    EXPECT_EQ(listDir(root(), DirEntries::Files), (QStringList{"A.pex", "b.pex", "c.PEX"}));
    // "Sub" precedes "SYSTEM" only because case is ignored; by code point 'Y' would sort before
    // 'u'.
    EXPECT_EQ(listDir(root(), DirEntries::Dirs), (QStringList{"Sub", "SYSTEM"}));
}

TEST_F(Search, ResolveCaseFindsEachComponentWithoutCase)
{
    touch("Game/Data/GAME.PEX");
    // Each component is replaced by its spelling on disk; a component not found makes the whole
    // result empty.
    EXPECT_EQ(resolveCase(root() + nativeSeparators("game/DATA/game.pex")),
              root() + nativeSeparators("Game/Data/GAME.PEX"));
    EXPECT_EQ(resolveCase(root() + nativeSeparators("Game/Data/GAME.PEX")),
              root() + nativeSeparators("Game/Data/GAME.PEX"));
    EXPECT_EQ(resolveCase(root() + nativeSeparators("game/nothere/game.pex")), "");
    EXPECT_EQ(resolveCase(""), "");
}

TEST_F(Search, FindPathOfFullPathsAndBareNames)
{
    touch("Piece.inf");
    EXPECT_EQ(findPath(root() + "piece.INF"), root() + "Piece.inf");
    EXPECT_EQ(findPath(dir.path()), dir.path());
    EXPECT_EQ(findPath(root() + "none.txt"), "");
    EXPECT_EQ(findPath(""), "");
    // A bare name is looked for beside the program, among other places.
    const ProgramFolder programFolder(dir);
    // The bare name matches without case in the folder set as the program's.
    EXPECT_EQ(findPath("PIECE.INF"), root() + "Piece.inf");
}

TEST_F(Search, FindPathRefusesResultsLongerThanTheBuffer)
{
    QString deep = root();
    while (deep.size() < 260)
        deep += "abcdefghij" + QString(kSep);
    writeBytes(deep + "f.txt", "x");
    // The file exists, but its path is over 260 characters, so nothing is returned.
    EXPECT_EQ(findPath(deep + "f.txt"), "");
}

TEST_F(Search, JapaneseNamesOnDisk)
{
    touch(QStringLiteral("ゲーム/テスト.PEX"));
    EXPECT_EQ(listDir(root(), DirEntries::Dirs), QStringList{QStringLiteral("ゲーム")});
    EXPECT_EQ(listDir(root() + QStringLiteral("ゲーム"), DirEntries::Files), QStringList{QStringLiteral("テスト.PEX")});
    EXPECT_EQ(searchFile(root(), "*.pex"), root() + nativeSeparators(QStringLiteral("ゲーム/テスト.PEX")));
    EXPECT_EQ(encodeFileName(QStringLiteral("/a/ゲーム")), QStringLiteral("/a/ゲーム").toUtf8());
    EXPECT_EQ(decodeFileName("plain.pex"), "plain.pex");
}
