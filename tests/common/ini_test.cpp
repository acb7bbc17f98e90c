/*
 * Tests readIni, writeIni and IniDocument against files in a fresh temporary folder. Most tests
 * write raw bytes with writeBytes, call readIni or writeIni, then compare the file's exact bytes
 * using readBytes. The cases cover how names and values are matched, trimmed and cut to 255 bytes;
 * edits that leave every other line byte for byte; each kind of line end; names and values refused
 * because they could not be written as given; whole-file replacement that survives a failed write
 * and keeps links; and CP932 text. Where a loop rewrites the same file between reads,
 * clearIniCache is called first, so nothing remembered from the last case is seen.
 */
#include "common/cp932.h"
#include "common/ini.h"
#include "common/inidocument.h"
#include "support/testfiles.h"
#include "support/testhooks.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

// Keeps embedded NULs: sizeof counts the literal's closing NUL, so one is taken off. BYTES("a\0b")
// has size 3, where QByteArray("a\0b") would stop at the NUL and have size 1.
#define BYTES(literal) QByteArray(literal, sizeof(literal) - 1)

namespace {

// Each test gets its own temporary folder, and file() names a file inside it.
class Ini : public ::testing::Test {
protected:
    // The cache is cleared after the folder check, so no test starts with file contents remembered
    // from an earlier one.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        clearIniCache();
    }
    // Joins the folder path and its separator with the Latin-1 name; T.INI unless another name is
    // given.
    QString file(const char* name = "T.INI") const { return dirWithSeparator(dir) + QString::fromLatin1(name); }

    QTemporaryDir dir;
};

}  // namespace

TEST_F(Ini, MissingFileSectionOrKeyGivesTheDefault)
{
    EXPECT_EQ(readIni("MAIN", "DIR", "def", file("NONE.INI")), "def");
    // The file exists from here on, so the next three reads test a missing section, a missing key
    // and a present key.
    writeBytes(file(), "[MAIN]\r\nDIR=x\r\n");
    EXPECT_EQ(readIni("OTHER", "DIR", "def", file()), "def");
    EXPECT_EQ(readIni("MAIN", "NOPE", "def", file()), "def");
    EXPECT_EQ(readIni("MAIN", "DIR", "def", file()), "x");
}

TEST_F(Ini, PresentEmptyValueIsNotTheDefault)
{
    writeBytes(file(), "[MAIN]\r\nDIR=\r\n");
    // "DIR=" is a present key whose value is empty, so the default is not used.
    EXPECT_EQ(readIni("MAIN", "DIR", "def", file()), "");
}

TEST_F(Ini, NamesIgnoreAsciiCaseAndBlanksAndQuotes)
{
    // Section and key match whatever their ASCII case. Blanks around the key and the value are
    // dropped, and one matching pair of double or single quotes is stripped. H opens with " and
    // closes with ', so its quotes are kept.
    writeBytes(file(), "[Main]\r\n  Dir  =  \"C:\\x y\"  \r\nQ='a'\r\nH=\"a'\r\n");
    EXPECT_EQ(readIni("MAIN", "DIR", "", file()), "C:\\x y");
    EXPECT_EQ(readIni("main", "dir", "", file()), "C:\\x y");
    EXPECT_EQ(readIni("MAIN", "Q", "", file()), "a");
    EXPECT_EQ(readIni("MAIN", "H", "", file()), "\"a'");  // unmatched quotes stay
}

TEST_F(Ini, FirstDuplicateWinsAndIsTheOneWritten)
{
    // [A] and [a] are the same name once case is ignored, and only the first section counts. So L,
    // which exists only in the second [a], is never found.
    writeBytes(file(), "[A]\r\nK=1\r\nK=2\r\n[a]\r\nK=3\r\nL=4\r\n");
    EXPECT_EQ(readIni("A", "K", "", file()), "1");
    EXPECT_EQ(readIni("A", "L", "none", file()), "none");  // only in the ignored duplicate
    // Only the first K of the first [A] is rewritten; the second K and the whole later section
    // stay as they were.
    writeIni("A", "K", "9", file());
    EXPECT_EQ(readBytes(file()), "[A]\r\nK=9\r\nK=2\r\n[a]\r\nK=3\r\nL=4\r\n");
}

TEST_F(Ini, Cp932KeysSectionsAndValues)
{
    // A new file is made with CRLF line ends, and every part of it is encoded as CP932.
    writeIni(QStringLiteral("ソフト表"), QStringLiteral("表示"), QStringLiteral("能力"), file());
    EXPECT_EQ(readBytes(file()), cp932::encode(QStringLiteral("[ソフト表]\r\n表示=能力\r\n")));
    EXPECT_EQ(readIni(QStringLiteral("ソフト表"), QStringLiteral("表示"), "", file()), QStringLiteral("能力"));
}

TEST_F(Ini, TrailByteThatLooksLikeABracketOrEqualsIsNotOne)
{
    // "ー" is 0x81 0x5B ('[' as its trail byte); "ソ" is 0x83 0x5C.
    writeBytes(file(), cp932::encode(QStringLiteral("[ゲーム]\r\nソー=ー]\r\n")));
    // The reader must take each lead byte together with its trail byte; otherwise the 0x5B inside
    // ー would be read as a bracket, and the value would not be "ー]".
    EXPECT_EQ(readIni(QStringLiteral("ゲーム"), QStringLiteral("ソー"), "", file()), QStringLiteral("ー]"));
}

TEST_F(Ini, ValuesAreCutTo255BytesOnACharacterBoundary)
{
    QByteArray exact(255, 'a');
    QByteArray longer(300, 'b');
    // 254 bytes of c, then two 2-byte kana. The first kana fills bytes 255 and 256, so a cut at
    // 255 would split it; the whole kana is dropped, leaving 254 bytes.
    QByteArray kana = QByteArray(254, 'c') + QByteArray("\x82\xa0\x82\xa0");  // a kana straddles byte 255
    writeBytes(file(), "[S]\r\nE=" + exact + "\r\nL=" + longer + "\r\nK=" + kana + "\r\n");
    EXPECT_EQ(readIni("S", "E", "", file()), QString::fromLatin1(exact));
    EXPECT_EQ(readIni("S", "L", "", file()), QString::fromLatin1(longer.left(255)));
    EXPECT_EQ(readIni("S", "K", "", file()), QString::fromLatin1(QByteArray(254, 'c')));
    // The default is cut to 255 too: 300 d characters come back as 255.
    EXPECT_EQ(readIni("S", "X", QString(300, 'd'), file()).size(), 255);
}

TEST_F(Ini, NewKeysAndSectionsGoToTheEndAndOtherLinesStayByteForByte)
{
    const QByteArray original = "; note\n[A]\r\nK=1\r\n\r\n[B]   \r\n  X = y \r\n";
    writeBytes(file(), original);
    writeIni("A", "NEW", "2", file());
    writeIni("C", "Z", "3", file());
    // NEW=2 goes after the last key of [A], ahead of the blank line. [C] is added at the end. The
    // LF-ended comment and "[B]   " with its blanks stay unchanged.
    EXPECT_EQ(readBytes(file()), "; note\n[A]\r\nK=1\r\nNEW=2\r\n\r\n[B]   \r\n  X = y \r\n[C]\r\nZ=3\r\n");
}

TEST_F(Ini, UpdatedKeyKeepsItsPlace)
{
    writeBytes(file(), "[A]\r\nK1=1\r\nK2=2\r\nK3=3\r\n");
    // The name is matched ignoring case, but the line keeps its stored spelling K2.
    writeIni("a", "k2", QStringLiteral("two"), file());
    EXPECT_EQ(readBytes(file()), "[A]\r\nK1=1\r\nK2=two\r\nK3=3\r\n");
}

TEST_F(Ini, EmptyValueRemovesTheKey)
{
    writeBytes(file(), "[A]\r\nK=1\r\nL=2\r\n");
    // An empty value deletes the whole K line instead of writing "K=".
    writeIni("A", "K", "", file());
    EXPECT_EQ(readIni("A", "K", "def", file()), "def");
    EXPECT_EQ(readBytes(file()), "[A]\r\nL=2\r\n");
}

TEST_F(Ini, NoKeyRemovesTheWholeSectionOnly)
{
    writeBytes(file(), "[A]\r\nK=1\r\n[B]\r\nK=2\r\nL=3\r\n[C]\r\nK=4\r\n");
    // With no key, the whole of [B] and its lines go; "b" finds it despite the case.
    writeIni("b", std::nullopt, "", file());
    EXPECT_EQ(readIni("B", "K", "def", file()), "def");
    EXPECT_EQ(readIni("B", "L", "def", file()), "def");
    EXPECT_EQ(readBytes(file()), "[A]\r\nK=1\r\n[C]\r\nK=4\r\n");
}

TEST_F(Ini, RemovingWhatIsNotThereWritesNothing)
{
    // Nothing is there to remove, so both calls succeed without making the file.
    EXPECT_TRUE(writeIni("A", "K", "", file()));
    EXPECT_TRUE(writeIni("A", std::nullopt, "", file()));
    EXPECT_FALSE(QFile::exists(file()));
}

TEST_F(Ini, RemovalInAFolderThatDoesNotExistFails)
{
    const QString gone = dirWithSeparator(dir) + "gone/T.INI";
    // Unlike the case above, a folder that does not exist makes removal fail.
    EXPECT_FALSE(writeIni("A", "K", "", gone));
    EXPECT_FALSE(writeIni("A", std::nullopt, "", gone));
}

TEST_F(Ini, FileWithoutFinalLineEndOrWithLfOnly)
{
    writeBytes(file(), "[A]\nK=1\nL=2");
    EXPECT_EQ(readIni("A", "L", "", file()), "2");
    // L=2 had no line end; it gets an LF to match the file's own lines before M=3 is added.
    writeIni("A", "M", "3", file());
    writeIni("B", "N", "4", file());
    // Lines added to an LF-only file end like the file's own.
    EXPECT_EQ(readBytes(file()), "[A]\nK=1\nL=2\nM=3\n[B]\nN=4\n");
}

TEST_F(Ini, LineEndsOfEveryKind)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        QByteArray afterAdding;  // the file once [A] M=3 is added
    } cases[] = {
        {"CR CR LF", "[A]\r\r\nK=1\r\r\nL=2\r\r\n", "[A]\r\r\nK=1\r\r\nL=2\rM=3\r\n\r\n"},
        {"end-of-file mark", "[A]\r\nK=1\r\nL=2\x1A", "[A]\r\nK=1\r\nL=2\r\nM=3\r\n\x1A"},
        {"mark after the last line end", "[A]\r\nK=1\r\nL=2\r\n\x1A", "[A]\r\nK=1\r\nL=2\r\nM=3\r\n\x1A"},
        {"lone CR", "[A]\rK=1\rL=2\r", "[A]\rK=1\rL=2\rM=3\r"},
    };
    for (const Case& c : cases) {
        writeBytes(file(), c.bytes);
        // Each case rewrites the same path, so the cache is cleared before the next read.
        clearIniCache();
        EXPECT_EQ(readIni("A", "K", "none", file()), "1") << c.what;
        EXPECT_EQ(readIni("A", "L", "none", file()), "2") << c.what;
        EXPECT_TRUE(writeIni("A", "M", "3", file())) << c.what;
        EXPECT_EQ(readBytes(file()), c.afterAdding) << c.what;
        // After the write, the lines already there still read as before.
        EXPECT_EQ(readIni("A", "L", "none", file()), "2") << c.what;
    }
}

// As Windows reads a section line: the name ends at the first "]", and what
// follows it on the line is no part of it.
TEST_F(Ini, SectionNamesRunToTheFirstBracketAndAreTrimmed)
{
    // "[[New]]" names "[New": the name runs from the first "[" to the first "]" after it. "[ RPG
    // ]" is trimmed to "RPG".
    writeBytes(file(), "[A]B]\r\nK=1\r\n[[New]]\r\nK=2\r\n[ RPG ]\r\nK=3\r\n");
    EXPECT_EQ(readIni("A", "K", "none", file()), "1");
    EXPECT_EQ(readIni("A]B", "K", "none", file()), "none");
    EXPECT_EQ(readIni("[New", "K", "none", file()), "2");
    EXPECT_EQ(readIni("[New]", "K", "none", file()), "none");
    EXPECT_EQ(readIni("RPG", "K", "none", file()), "3");
    // The name asked for is trimmed too, tabs included.
    EXPECT_EQ(readIni(" RPG\t", "K", "none", file()), "3");
    // Written to, each is the same section again: no second copy appended.
    EXPECT_TRUE(writeIni("A", "L", "x", file()));
    EXPECT_TRUE(writeIni("[New", "L", "y", file()));
    EXPECT_TRUE(writeIni("RPG", "L", "z", file()));
    // Each new L goes inside the section line already there, and that line is not rewritten.
    EXPECT_EQ(readBytes(file()), "[A]B]\r\nK=1\r\nL=x\r\n[[New]]\r\nK=2\r\nL=y\r\n[ RPG ]\r\nK=3\r\nL=z\r\n");
}

TEST_F(Ini, SectionWrittenWithAnOpeningBracketReadsBack)
{
    for (const char* name : {"[New", "[", "x [ y"}) {
        ASSERT_TRUE(writeIni(name, "N", "1", file())) << name;
        ASSERT_TRUE(writeIni(name, "N", "2", file())) << name;
        clearIniCache();
        EXPECT_EQ(readIni(name, "N", "none", file()), "2") << name;
    }
    // The second write to each name updated its N rather than adding a section, so the three names
    // leave three N lines.
    EXPECT_EQ(readBytes(file()).count("N="), 3);
}

TEST_F(Ini, WhatCannotBeWrittenAsGivenIsRefused)
{
    struct Case {
        const char* what;
        QString section;
        QString key;
        QString value;
    } cases[] = {
        {"line break in a value", "A", "TITLE", "x\r\n[B]\r\nEVIL=1"},
        {"lone LF in a value", "A", "TITLE", "x\nEVIL=1"},
        {"= in a key", "A", "K=V", "x"},
        {"key read as a section", "A", "[B]", "x"},
        {"key read as a section after blanks", "A", "  [B", "x"},
        {"key read as a comment", "A", ";K", "x"},
        {"blanks around a key", "A", " K ", "x"},
        {"line break in a key", "A", "K\r\nL", "x"},
        {"line break in a section", "A]\r\n[B", "K", "x"},
        {"] in a section", "A]B", "K", "x"},
        {"a section of ] alone", "]", "K", "x"},
        {"a section ending in ]", "[New]", "K", "x"},
        {"empty key", "A", "", "x"},
        {"key of blanks", "A", "  ", "x"},
        {"NUL in a key", "A", QString::fromLatin1("K\0L", 3), "x"},
        {"NUL in a section", QString::fromLatin1("A\0B", 3), "K", "x"},
        {"line break after a NUL in a name", "A", QString::fromLatin1("K\0\r\n[B]", 7), "x"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(writeIni(c.section, c.key, c.value, file())) << c.what;
        // A refused write never creates the file: the check comes before anything is written.
        EXPECT_FALSE(QFile::exists(file())) << c.what;
    }
    // "=", ";" and brackets inside a value are kept as they are, because the key ends at the first
    // "=".
    EXPECT_TRUE(writeIni("A", "K", "a=b;[c]", file()));
    EXPECT_EQ(readIni("A", "K", "", file()), "a=b;[c]");
}

// A value put reads back the same from memory and from the file written: as
// Windows stores it, up to its first NUL, control bytes and all.
TEST_F(Ini, APutReadsBackFromTheFileAsWindowsStoresIt)
{
    struct Case {
        const char* what;
        QByteArray before;
        QString section;
        QString value;
        QString readBack;  // "none": the key is gone
        QByteArray after;
    } cases[] = {
        {"end-of-file mark ending a value on an unterminated last line", "[A]\r\nK=1", "A", "x\x1A", "x\x1A",
         "[A]\r\nK=x\x1A\r\n"},
        {"end-of-file mark alone on an unterminated last line", "[A]\r\nK=1", "A", "\x1A", "\x1A",
         "[A]\r\nK=\x1A\r\n"},
        {"end-of-file mark ending a value before the file's own mark", "[A]\r\nK=1\x1A", "A", "x\x1A", "x\x1A",
         "[A]\r\nK=x\x1A\x1A"},
        {"end-of-file mark inside a value", "[A]\r\nK=1", "A", "x\x1Ay", "x\x1Ay", "[A]\r\nK=x\x1Ay"},
        {"control bytes", "[A]\r\nK=1\r\n", "A", "\x07;\x1A\x01", "\x07;\x1A\x01", "[A]\r\nK=\x07;\x1A\x01\r\n"},
        {"NUL inside a value", "[A]\r\nK=1\r\n", "A", QString::fromLatin1("a\0b", 3), "a", "[A]\r\nK=a\r\n"},
        {"NUL before a line break", "[A]\r\nK=1\r\n", "A", QString::fromLatin1("a\0\r\n[B]", 7), "a", "[A]\r\nK=a\r\n"},
        {"NUL first: no value", "[A]\r\nK=1\r\nL=2\r\n", "A", QString::fromLatin1("\0b", 2), "none", "[A]\r\nL=2\r\n"},
        {"a section read through a \"[A]B]\" line, over an unterminated line",
         BYTES("\0\0e\n[A]B]\xfaRPK\n     = \"AI"), "A", QString::fromLatin1("\x07\0;\x1A", 4), "\x07",
         BYTES("\0\0e\n[A]B]\xfaRPK\n     = \"AI\nK=\x07\n")},
    };
    // Each value is read twice: once right after the write, then again from the file after the
    // cache is cleared. In the last case, the "[A]B]" line names section A. The unterminated last
    // line gets an LF, like the file's other lines, and the value stops at its NUL, leaving
    // "\x07".
    for (const Case& c : cases) {
        writeBytes(file(), c.before);
        clearIniCache();
        EXPECT_TRUE(writeIni(c.section, "K", c.value, file())) << c.what;
        EXPECT_EQ(readIni(c.section, "K", "none", file()), c.readBack) << c.what;
        EXPECT_EQ(readBytes(file()), c.after) << c.what;
        clearIniCache();
        EXPECT_EQ(readIni(c.section, "K", "none", file()), c.readBack) << c.what;
    }
}

TEST_F(Ini, ValueWrittenIsSeenByTheNextRead)
{
    writeIni("A", "K", "1", file());
    // A write updates what the next read sees, with no cache clear between them.
    EXPECT_EQ(readIni("A", "K", "", file()), "1");
    writeIni("A", "K", "22", file());
    EXPECT_EQ(readIni("A", "K", "", file()), "22");
}

TEST_F(Ini, ChangeByAnotherProgramIsSeen)
{
    writeBytes(file(), "[A]\r\nK=1\r\n");
    EXPECT_EQ(readIni("A", "K", "", file()), "1");
    // Same size, different content: the stamp still changes with the write.
    writeBytes(file(), "[A]\r\nK=2\r\n");
    EXPECT_EQ(readIni("A", "K", "", file()), "2");
    QFile::remove(file());
    // A removed file is seen as well: the default comes back.
    EXPECT_EQ(readIni("A", "K", "gone", file()), "gone");
}

TEST_F(Ini, FailedWriteIsReturnedAndShowsNothing)
{
    QString target = dirWithSeparator(dir) + "missing/dir/MOKUREN.INI";
    EXPECT_FALSE(writeIni("MAIN", "DIR", "x", target));
    EXPECT_FALSE(writeIni("MAIN", "DIR", "y", target));  // every failure, not only the first
    // A failed write leaves nothing behind in memory either, so the default is read.
    EXPECT_EQ(readIni("MAIN", "DIR", "def", target), "def");
}

TEST_F(Ini, AWriteCutShortByAFullDiskLeavesTheOldFileWhole)
{
    QByteArray big = "[Favorite]\r\nN=1\r\n1=Games\r\n[Games]\r\nN=300\r\n";
    for (int i = 1; i <= 300; ++i)
        big += QByteArray::number(i) + "=/home/user/apps/game" + QByteArray::number(i) + "/game.mki\r\n";
    // The file is over 6000 bytes, so a replacement cannot fit in the 2000-byte limit set for the
    // block below.
    ASSERT_GT(big.size(), 6000);
    writeBytes(file(), big);
    QFile::setPermissions(file(), QFile::ReadOwner | QFile::WriteOwner);  // kept across the replace
    {
        const FileSizeLimit fullDisk(2000);
        EXPECT_FALSE(writeIni("Games", "301", "/home/user/apps/new/new.mki", file()));
    }
    // The old file is untouched, and the folder holds only T.INI.
    EXPECT_EQ(readBytes(file()), big);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"T.INI"});  // no part file left
    EXPECT_EQ(readIni("Games", "301", "none", file()), "none");
    // The block has ended and its limit is gone, so the same write now succeeds.
    EXPECT_TRUE(writeIni("Games", "301", "/home/user/apps/new/new.mki", file()));  // room again
    EXPECT_FALSE(QFile::permissions(file()) & (QFile::ReadGroup | QFile::ReadOther));  // still private
}

TEST_F(Ini, ATextWithoutACp932FormIsNeverWrittenAsQuestionMarks)
{
    writeBytes(file(), "[MAIN]\r\nDIR=/home/zoe/\r\n");
    // ë has no CP932 form. Encoding would turn it into "?", so the write is refused and the file
    // keeps its bytes.
    EXPECT_FALSE(writeIni("MAIN", "DIR", QStringLiteral("/home/zoë/"), file()));
    EXPECT_FALSE(writeIni("MAIN", QStringLiteral("DIRë"), "x", file()));
    EXPECT_FALSE(writeIni(QStringLiteral("Zoë"), "N", "1", file()));
    EXPECT_EQ(readBytes(file()), "[MAIN]\r\nDIR=/home/zoe/\r\n");
    EXPECT_TRUE(writeIni("MAIN", "DIR", QStringLiteral("/home/ゾーイ/"), file()));  // Japanese is fine
}

TEST_F(Ini, ReadOnlyFileIsNotReplaced)
{
    writeBytes(file(), "[A]\r\nK=1\r\n");
    QFile::setPermissions(file(), QFile::ReadOwner | QFile::ReadUser);
    // A file without write permission is not replaced, even though the folder is writable.
    EXPECT_FALSE(writeIni("A", "K", "2", file()));
    // Write permission is given back before the bytes are checked.
    QFile::setPermissions(file(), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(readBytes(file()), "[A]\r\nK=1\r\n");
    EXPECT_EQ(readIni("A", "K", "", file()), "1");
}

TEST_F(Ini, BadFilesReadAsBestTheyCan)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* key;
        const char* expected;
    } cases[] = {
        {"NUL bytes", BYTES("[A]\r\nK=a\0b\r\nL=2\r\n"), "L", "2"},
        {"a NUL ends a value", BYTES("[A]\r\nK=\"a\0b\"\r\n"), "K", "a"},
        {"text after the section's ]", "[A]junk]\r\nL=2\r\n", "L", "2"},
        {"binary junk", BYTES("\xff\xfe\x00\x01\r\n[A]\r\n\x81=\x9f\r\nL=2"), "L", "2"},
        {"CR only", "[A]\rK=1\rL=2", "L", "2"},  // lone CRs end lines too
        {"keys before any section", "K=0\r\n[A]\r\nL=2\r\n", "L", "2"},
        {"unterminated section name", "[A\r\nL=2\r\n", "L", "2"},
        {"empty", "", "L", "def"},
    };
    for (const Case& c : cases) {
        writeBytes(file(), c.bytes);
        clearIniCache();
        // Each case checks that a sound line after the damage still reads, or that the default
        // comes back for an empty file.
        EXPECT_EQ(readIni("A", c.key, "def", file()), QString::fromLatin1(c.expected)) << c.what;
    }
}

TEST_F(Ini, TenMegabyteLineDoesNotHurt)
{
    QByteArray big = "[A]\r\nBIG=" + QByteArray(10 * 1024 * 1024, 'x') + "\r\nK=1\r\n";
    writeBytes(file(), big);
    // The 10 MiB value is cut to 255 characters on reading.
    EXPECT_EQ(readIni("A", "BIG", "", file()).size(), 255);
    EXPECT_EQ(readIni("A", "K", "", file()), "1");
    writeIni("A", "K", "2", file());
    // K=1 becomes K=2, the same length, so the file's size is unchanged: the long line was written
    // back in full.
    EXPECT_EQ(readBytes(file()).size(), big.size());
}

TEST_F(Ini, WriteReplacesTheFileWholeLeavingNoTemporaryBehind)
{
    writeIni("A", "K", "1", file());
    writeIni("A", "L", "2", file());
    QStringList entries = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    // Each write replaces the file whole and leaves no temporary file next to it.
    EXPECT_EQ(entries, QStringList{"T.INI"});
}

TEST_F(Ini, LineBreaksInAValueCannotAddKeysOrSections)
{
    writeIni("A", "TITLE", "old", file());
    EXPECT_FALSE(writeIni("A", "TITLE", "x\r\n[B]\r\nEVIL=1", file()));
    EXPECT_EQ(readIni("B", "EVIL", "none", file()), "none");
    // The refused value leaves the file exactly as the first write made it.
    EXPECT_EQ(readBytes(file()), "[A]\r\nTITLE=old\r\n");
}

TEST(IniDocument, SerializeOfParseIsIdentity)
{
    const QByteArray samples[] = {"", "x", "[A]\r\nK=1", "\r\n\n\r\n", "junk\n[A]\nK = v\r\n;c\r\n[B]\r\n"};
    for (const QByteArray& s : samples)
        EXPECT_EQ(IniDocument::parse(s).serialize(), s);
}

// A settings file the user keeps as a link (into a dotfiles folder, say)
// stays a link: the file it points to gets the change.
TEST_F(Ini, AFileKeptAsALinkStaysALink)
{
    QTemporaryDir dotfiles;
    ASSERT_TRUE(dotfiles.isValid());
    const QString real = dotfiles.path() + "/mokuren/T.INI";
    QDir().mkpath(dotfiles.path() + "/mokuren");
    writeBytes(real, "[A]\r\nK=1\r\n");
    // A chain: the settings file links to a link that points on relatively.
    ASSERT_EQ(::symlink("mokuren/T.INI", QFile::encodeName(dotfiles.path() + "/current.ini").constData()), 0);
    // file() becomes an absolute link to current.ini, which links on to the real file.
    ASSERT_TRUE(QFile::link(dotfiles.path() + "/current.ini", file()));
    EXPECT_TRUE(writeIni("A", "K", "2", file()));
    EXPECT_TRUE(QFileInfo(file()).isSymLink());
    EXPECT_TRUE(QFileInfo(dotfiles.path() + "/current.ini").isSymLink());
    EXPECT_EQ(readBytes(real), "[A]\r\nK=2\r\n");
    // Both links stay links, the real file holds the change, and its folder holds no leftover
    // file.
    EXPECT_EQ(QDir(dotfiles.path() + "/mokuren").entryList(QDir::Files | QDir::Hidden), QStringList{"T.INI"});
    // A link to a file not made yet: the file is made where it points.
    QFile::remove(real);
    // The write follows the chain and creates the missing real file.
    EXPECT_TRUE(writeIni("B", "K", "3", file()));
    EXPECT_TRUE(QFileInfo(file()).isSymLink());
    EXPECT_EQ(readBytes(real), "[B]\r\nK=3\r\n");
}

// A file of many thousand lines keeps its values as text and reads them when
// asked: the same answers as a small file, before and after edits.
TEST(IniDocument, ALargeFileReadsAndEditsAsASmallOne)
{
    for (const int apps : {10, 6000}) {
        QByteArray text = "[Favorite]\r\nN=1\r\n1=ゲーム\r\n[ゲーム]\r\n";
        // The literal is written in UTF-8 and turned into CP932 bytes here.
        text = cp932::encode(QString::fromUtf8(text));
        for (int i = 1; i <= apps; ++i)
            text += QByteArray::number(i) + " = \"/apps/game" + QByteArray::number(i) + ".mki\"\r\n";
        // A second "1" comes after all the others and is ignored, since the first one counts.
        text += "1=a duplicate: the first one counts\r\n" + cp932::encode(QStringLiteral("キー=値\r\n")) + "N=" +
                QByteArray::number(apps) + "\r\n";
        IniDocument doc = IniDocument::parse(text);
        const QString section = QStringLiteral("ゲーム");
        const std::string what = std::to_string(apps);
        EXPECT_EQ(doc.value(section, "1"), "/apps/game1.mki") << what;
        EXPECT_EQ(doc.value(section, QString::number(apps)), QStringLiteral("/apps/game%1.mki").arg(apps)) << what;
        EXPECT_EQ(doc.value(section, QStringLiteral("キー")), QStringLiteral("値")) << what;
        EXPECT_EQ(doc.value(section, "n"), QString::number(apps)) << what;  // letter case aside
        EXPECT_FALSE(doc.value(section, QString::number(apps + 1))) << what;
        const auto all = doc.values(section);
        // The keys 1 to apps, plus キー and N, give apps + 2 entries.
        ASSERT_EQ(all.size(), static_cast<size_t>(apps) + 2) << what;  // the duplicate left out
        EXPECT_EQ(all.front(), (std::pair<QString, QString>{"1", "/apps/game1.mki"})) << what;
        // Keys 1 to apps fill indexes 0 to apps-1, so index apps is キー.
        EXPECT_EQ(all[static_cast<size_t>(apps)].first, QStringLiteral("キー")) << what;

        // The empty value for "3" removes that key, as writeIni does with an empty value.
        ASSERT_TRUE(doc.setValues(section, {{"2", "/apps/new.mki"}, {"3", ""}, {"N", QString::number(apps - 1)}}));
        EXPECT_EQ(doc.value(section, "2"), "/apps/new.mki") << what;
        EXPECT_FALSE(doc.value(section, "3")) << what;
        EXPECT_EQ(doc.value(section, "N"), QString::number(apps - 1)) << what;
        EXPECT_EQ(doc.value(section, "4"), "/apps/game4.mki") << what;
        ASSERT_TRUE(doc.setValue(section, "1", "/apps/first.mki"));
        EXPECT_EQ(doc.value(section, "1"), "/apps/first.mki") << what;
        // What is written reads back the same.
        const IniDocument again = IniDocument::parse(doc.serialize());
        // Parsing the serialized text again gives the same entries in the same order.
        EXPECT_EQ(again.values(section), doc.values(section)) << what;
    }
}

// A document edited over and over (the settings file, kept for a session)
// holds no more text than its lines use.
TEST(IniDocument, ManyEditsKeepOnlyTheTextInUse)
{
    IniDocument doc = IniDocument::parse("[Favorite]\r\nN=0\r\n");
    for (int round = 0; round < 2000; ++round)
        ASSERT_TRUE(doc.setValues("Favorite", {{"N", QString::number(round % 7 + 1)}, {"1", QString::number(round)}}));
    EXPECT_EQ(doc.value("Favorite", "1"), "1999");
    // After 2000 rounds of edits, the number of texts held stays under a fixed bound that does not
    // grow with the rounds.
    EXPECT_LE(doc.ownedTexts(), 2u * 2 + 64);
    EXPECT_EQ(IniDocument::parse(doc.serialize()).values("Favorite"), doc.values("Favorite"));
}

// Files made on Windows read as its profile functions read them: a byte-order
// mark before the first section does not hide it, and stays the only one when
// the file is written; a default comes back without its trailing blanks.
TEST_F(Ini, AByteOrderMarkDoesNotHideTheFirstSectionAndIsKept)
{
    const QByteArray bom = "\xEF\xBB\xBF";
    struct Case {
        const char* what;
        QByteArray before;
        QByteArray after;  // once MAIN/DIR is written as D:\apps\ (the same when it was)
    } cases[] = {
        {"settings", bom + "[MAIN]\r\nDIR=C:\\apps\\\r\n[Favorite]\r\nN=0\r\n",
         bom + "[MAIN]\r\nDIR=D:\\apps\\\r\n[Favorite]\r\nN=0\r\n"},
        {"the mark alone", bom, bom + "[MAIN]\r\nDIR=D:\\apps\\\r\n"},
        {"a mark and LF lines", bom + "[MAIN]\nDIR=C:\\apps\\\n", bom + "[MAIN]\nDIR=D:\\apps\\\n"},
        {"no mark", "[MAIN]\r\nDIR=C:\\apps\\\r\n", "[MAIN]\r\nDIR=D:\\apps\\\r\n"},
    };
    for (const Case& c : cases) {
        writeBytes(file(), c.before);
        clearIniCache();
        // Only the cases that already hold DIR read the old value first.
        if (c.before.contains("DIR=")) {
            EXPECT_EQ(readIni("MAIN", "DIR", "none", file()), "C:\\apps\\") << c.what;
        }
        EXPECT_TRUE(writeIni("MAIN", QStringLiteral("DIR"), "D:\\apps\\", file())) << c.what;
        // The mark stays first and appears once; in "the mark alone" case, the new section is
        // added after it.
        EXPECT_EQ(readBytes(file()), c.after) << c.what;
    }
    // An info file read many values at a time.
    writeBytes(file(), bom + "[INSTALL]\r\nTITLE=Game\r\n[FILES]\r\nPEX=g.pex\r\n");
    clearIniCache();
    // One reader gives values from two sections of a file that starts with the mark.
    const IniFileReader info(file());
    EXPECT_EQ(info.value("INSTALL", "TITLE"), "Game");
    EXPECT_EQ(info.value("FILES", "PEX"), "g.pex");
}

TEST_F(Ini, ADefaultComesBackWithoutTrailingBlanks)
{
    writeBytes(file(), "[MAIN]\r\n");
    const struct {
        QString def, read;
    } cases[] = {{"abc  ", "abc"}, {"  ", ""}, {"a\t \t", "a"}, {" a b ", " a b"}, {"x", "x"}};
    for (const auto& c : cases)
        EXPECT_EQ(readIni("MAIN", "MISSING", c.def, file()), c.read) << c.def.toStdString();
}
