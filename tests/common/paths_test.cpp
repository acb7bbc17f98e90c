/*
 * Tests the path and text helpers, mostly through tables whose cases are written with Windows
 * backslashes and turned into the native separator by N before both the input and the expected
 * value reach the function. The cases cover trimming separators, stripping quotes, splitting names
 * and extensions, eliding long text, platform folders, finding shipped files from a ProgramFolder,
 * replacing entries at the name-length limit, and escaping control characters for display. One
 * test unsets XDG_CONFIG_HOME and puts it back before its assertion, so a failed check cannot
 * leave later tests without it.
 */
#include "common/paths.h"
#include "common/printable.h"
#include "common/programversion.h"
#include "common/replacefile.h"
#include "common/texts.h"

#include "support/testfiles.h"
#include "support/testhooks.h"

#include <QDir>

#include <cerrno>
#include <cstring>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Cases are written with backslashes, as on Windows, and run with the native separator.
QString N(const char* text)
{
    // On a platform whose separator is already a backslash this changes nothing, so each table
    // reads the same everywhere; quote characters are never touched.
    QString s = QString::fromUtf8(text);
    s.replace(u'\\', kSep);
    return s;
}

// Both strings stay in backslash form here and are converted by N only when the table runs.
struct Case {
    const char* in;
    const char* out;
};

// EXPECT rather than ASSERT lets the rest of the table run after a failure, and the streamed name
// and raw input point at the failing row.
template <typename F>
void runTable(const char* name, F f, std::initializer_list<Case> cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(f(N(c.in)), N(c.out)) << name << "(" << c.in << ")";
}

}  // namespace

TEST(Paths, WithTrailingSeparator)
{
    // The empty path becomes a lone separator, and a path already ending in one, even a doubled
    // one, is returned unchanged.
    runTable("withTrailingSeparator", withTrailingSeparator, {{"", "\\"}, {"C:\\a", "C:\\a\\"}, {"C:\\a\\", "C:\\a\\"}, {"C:\\a\\\\", "C:\\a\\\\"}});
}

TEST(Paths, WithoutTrailingSeparator)
{
    // Only one trailing separator goes: "C:\a\\" keeps one, and a lone separator becomes empty.
    runTable("withoutTrailingSeparator", withoutTrailingSeparator, {{"", ""}, {"a", "a"}, {"C:\\a\\", "C:\\a"}, {"C:\\a\\\\", "C:\\a\\"}, {"\\", ""}});
}

TEST(Paths, Quoted)
{
    // One leading and one trailing quote are stripped independently, so three quotes leave the
    // middle one, and a quote inside the text stays.
    runTable("quoted", quoted,
             {{"\"a\"", "a"}, {"\"a", "a"}, {"a\"", "a"}, {"\"", ""}, {"\"\"", ""}, {"\"\"\"", "\""}, {"a", "a"},
              {"", ""}, {"a\"b", "a\"b"}});
}

TEST(Paths, FileNameOf)
{
    // Quotes are stripped before the part after the last separator is taken, so a path ending in a
    // separator gives an empty name.
    runTable("fileNameOf", fileNameOf,
             {{"name.pex", "name.pex"}, {"\"name.pex\"", "name.pex"}, {"C:\\a\\", ""}, {"\"C:\\a\\b.txt\"", "b.txt"},
              {"C:\\a\\b.txt", "b.txt"}, {"", ""}});
}

TEST(Paths, WithoutExtension)
{
    // The cut is at the last dot anywhere, even inside a folder name, so "C:\my.dir\readme" gives
    // "C:\my"; a quoted name keeps its quotes only when it has no dot.
    runTable("withoutExtension", withoutExtension,
             {{"\"abc\"", "\"abc\""}, {"abc", "abc"}, {"C:\\my.dir\\readme", "C:\\my"}, {"\"C:\\a\\b.txt\"", "C:\\a\\b"},
              {"a.b.c", "a.b"}, {"x.", "x"}, {".pex", ""}});
}

TEST(Paths, ExtensionOf)
{
    // Everything after the last dot is returned with its case kept, so "C:\my.dir\readme" gives
    // "dir\readme" and a trailing dot gives empty.
    runTable("extensionOf", extensionOf,
             {{"\"abc\"", ""}, {"C:\\my.dir\\readme", "dir\\readme"}, {"\"x.txt\"", "txt"}, {"x.", ""}, {"A.PeX", "PeX"},
              {"a.b.c", "c"}});
}

TEST(Paths, SplitPath)
{
    struct Split {
        const char* in;
        const char* dir;
        const char* name;
    } cases[] = {
        {"name.pex", "", "name.pex"},
        {"\"C:\\a\\b.txt\"", "C:\\a", "b.txt"},
        {"C:\\x", "C:", "x"},
        {"C:\\a\\", "C:\\a", ""},
        {"", "", ""},
    };
    for (const Split& c : cases) {
        QStringList parts = splitPath(N(c.in));
        // ASSERT, because indexing parts[0] and parts[1] needs exactly two elements; the folder
        // part never ends in a separator, so "C:\x" splits into "C:" and "x".
        ASSERT_EQ(parts.size(), 2);
        EXPECT_EQ(parts[0], N(c.dir)) << c.in;
        EXPECT_EQ(parts[1], N(c.name)) << c.in;
    }
}

TEST(Paths, ReplaceAll)
{
    EXPECT_EQ(replaceAll("a$n$nb", "$n", "\r\n"), "a\r\n\r\nb");
    // Six characters come out of three, and the loop ends, because the scan resumes after each
    // inserted replacement.
    EXPECT_EQ(replaceAll("aaa", "a", "aa"), "aaaaaa");  // the replacement is never searched
    EXPECT_EQ(replaceAll("a/b/c/", "/", "\\"), "a\\b\\c\\");
    EXPECT_EQ(replaceAll("$N", "$n", "x"), "$N");  // case counts
    EXPECT_EQ(replaceAll("", "$n", "x"), "");
}

TEST(Paths, UpToFirstNul)
{
    EXPECT_EQ(upToFirstNul(""), "");
    // fromLatin1 with an explicit length keeps the embedded NULs; the result stops at the first.
    EXPECT_EQ(upToFirstNul(QString::fromLatin1("ab\0cd\0", 6)), "ab");
    EXPECT_EQ(upToFirstNul(QString::fromLatin1("\0", 1)), "");
}

TEST(Paths, MiddleElided)
{
    const QString kana = QStringLiteral("ゲーム");
    const QString wide = QString::fromUcs4(U"\U0001F3AE");  // two UTF-16 units
    const struct {
        QString text;
        // The width of the result, counting the ellipsis: 9 characters at 8 keep 3 in front and 4
        // behind; a surrogate pair the cut would split is dropped whole, so the two emoji cases
        // come out one unit short.
        int shown;
        QString elided;
    } cases[] = {
        {"", 8, ""},
        {"12345678", 8, "12345678"},
        {"123456789", 8, QStringLiteral("123…6789")},
        {"C:\\apps\\very\\long\\game.pex", 16, QStringLiteral("C:\\apps…game.pex")},
        {kana + kana + kana, 5, QStringLiteral("ゲー…ーム")},
        {"a" + wide + "bcdefgh", 6, QStringLiteral("a…fgh")},
        {"abcdef" + wide + "gh", 6, QStringLiteral("ab…gh")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(middleElided(c.text, c.shown), c.elided) << c.text.toStdString();
}

TEST(Paths, PlatformDir)
{
    // Only the exact uppercase names are recognized; "WIN" follows XDG_CONFIG_HOME, cleaned and in
    // native separators.
    EXPECT_EQ(platformDir("WIN"), QDir::toNativeSeparators(QDir::cleanPath(qEnvironmentVariable("XDG_CONFIG_HOME"))));
    EXPECT_FALSE(platformDir("SYS").isEmpty());
    EXPECT_FALSE(platformDir("WIN").endsWith(kSep));
    for (const char* other : {"win", "Sys", "", "WINDOWS"})
        EXPECT_EQ(platformDir(other), "") << other;
}

TEST(Paths, PlatformDirFallsBackToHomeConfig)
{
    QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_CONFIG_HOME");
    QString dir = platformDir("WIN");
    qputenv("XDG_CONFIG_HOME", saved);
    // Without the variable the fallback is home plus "/.config".
    EXPECT_EQ(dir, QDir::homePath() + "/.config");
}

TEST(Paths, RelativePathBelowTheBase)
{
    // The base may end in a separator or not; a target below it starts with ".\" and one beside it
    // with "..\".
    EXPECT_EQ(relativePath(N("\\base\\readme.txt"), N("\\base")), N(".\\readme.txt"));
    EXPECT_EQ(relativePath(N("\\base\\doc\\sub\\readme.txt"), N("\\base\\")), N(".\\doc\\sub\\readme.txt"));
    EXPECT_EQ(relativePath(N("\\other\\x.txt"), N("\\base")), N("..\\other\\x.txt"));
}

TEST(Paths, NativeSeparatorsTakesBothForms)
{
    EXPECT_EQ(nativeSeparators("APP\\MENU2/P.PID"), N("APP\\MENU2\\P.PID"));
}

TEST(Paths, CaptionText)
{
    EXPECT_EQ(captionText(false), "MOKUREN Ver 0.21");
    EXPECT_EQ(captionText(true), QStringLiteral("MOKUREN Ver 0.21 β0"));
}

TEST(Paths, ShippedFilesBesideTheProgramOrInTheInstalledDataFolder)
{
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const QString bin = prefix.path() + "/bin";
    const QString share = prefix.path() + "/share/mokuren";
    ASSERT_TRUE(QDir().mkpath(bin) && QDir().mkpath(share));
    const ProgramFolder programFolder(bin);
    // Beside the program wins over the installed data folder, and when neither holds the file the
    // path beside the program is still returned.
    EXPECT_EQ(shippedFile("x.pid"), bin + "/x.pid");  // neither: the place beside, for messages
    writeBytes(share + "/x.pid", "installed");
    EXPECT_EQ(shippedFile("x.pid"), share + "/x.pid");
    writeBytes(bin + "/x.pid", "beside");
    EXPECT_EQ(shippedFile("x.pid"), bin + "/x.pid");
}

// A name longer than the disk keeps is said to be too long, not missing; a
// name that leaves no room for the temporary one beside it is still written.
TEST(ReplaceEntry, NamesTooLongForTheDiskAreSaidSo)
{
    QTemporaryDir dir;
    QString why;
    EXPECT_FALSE(replaceEntry(dir.filePath(QString(256, u'n')), "x", &why));
    EXPECT_EQ(why, QString::fromLocal8Bit(std::strerror(ENAMETOOLONG)));
    const QString longest = dir.filePath(QString(255, u'n'));
    EXPECT_TRUE(replaceEntry(longest, "x", &why)) << why.toStdString();
    EXPECT_EQ(readBytes(longest), "x");
    // Counting hidden entries too shows that no temporary file is left beside the written one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(Printable, ControlCharactersAreWrittenOut)
{
    struct Case {
        QString text;
        bool keepLineBreaks;
        QString shown;
    } cases[] = {
        {QStringLiteral("ゲーム.pex"), false, QStringLiteral("ゲーム.pex")},
        {QStringLiteral("a\x1b[2Jb"), false, QStringLiteral("a\\x1b[2Jb")},
        {QStringLiteral("t\tn\nr\r"), false, QStringLiteral("t\\tn\\nr\\r")},
        {QStringLiteral("bel\x07" "del\x7f" "c1\u009b"), false, QStringLiteral("bel\\x07del\\x7fc1\\x9b")},
        {QStringLiteral("abc\u202Egnp.exe"), false, QStringLiteral("abc\\u{202e}gnp.exe")},
        {QStringLiteral("zero\u200Bwidth"), false, QStringLiteral("zero\\u{200b}width")},
        {QStringLiteral("line\r\nnext\nlast\rcr"), true, QStringLiteral("line\r\nnext\nlast\\rcr")},
        {QStringLiteral("line\r\nnext"), false, QStringLiteral("line\\r\\nnext")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(printableText(c.text, c.keepLineBreaks), c.shown) << c.text.toStdString();
}
