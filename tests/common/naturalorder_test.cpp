// Names in the order people read them.
#include "common/naturalorder.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>

TEST(NaturalOrder, ComparesDigitsAsNumbersAndLettersWithoutCase)
{
    struct Case {
        const char16_t* a;
        const char16_t* b;
        int expected;  // the sign of compareNatural(a, b)
    } cases[] = {
        {u"GAME2.PEX", u"GAME10.PEX", -1},  // 2 before 10
        {u"game10", u"GAME9", 1},           // case aside, 10 after 9
        {u"a", u"B", -1},
        {u"v1.9", u"v1.10", -1},            // each run on its own
        {u"file", u"file1", -1},            // the shorter first
        {u"x007", u"x7", -1},               // alike as numbers: still one order, either way round
        {u"x7", u"x007", 1},
        {u"abc", u"ABC", 1},                // alike but for case: one fixed order
        {u"same", u"same", 0},
        {u"", u"a", -1},
        {u"ｇａｍｅ２", u"ｇａｍｅ１０", -1},  // full-width digits are digits too
        {u"99999999999999999999", u"100000000000000000000", -1},  // beyond any integer type
    };
    for (const Case& c : cases) {
        const int got = compareNatural(QStringView(c.a), QStringView(c.b));
        EXPECT_EQ((got > 0) - (got < 0), c.expected)
            << QString::fromUtf16(c.a).toStdString() << " vs " << QString::fromUtf16(c.b).toStdString();
    }
}

TEST(NaturalOrder, SortsAListAsPeopleExpect)
{
    QStringList names{"TRACK10.PMD", "track2.pmd", "Track1.pmd", "TRACK1.PMD", "intro.pmd", "TRACK02.PMD"};
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return compareNatural(a, b) < 0; });
    EXPECT_EQ(names, (QStringList{"intro.pmd", "TRACK1.PMD", "Track1.pmd", "TRACK02.PMD", "track2.pmd", "TRACK10.PMD"}));
}

TEST(NaturalOrder, TheReadingCollatorReadsKanaBySound)
{
    // The system's collation (ICU) with the Japanese rules: the two kana scripts interleave.
    const QCollator collator = readingCollator();
    struct Case {
        const char16_t* a;
        const char16_t* b;
        int expected;
    } cases[] = {
        {u"テトリス風", u"とけい", -1},
        {u"エクストラ", u"テトリス風", -1},
        {u"ゲーム2", u"ゲーム10", -1},
        {u"alpha", u"Beta", -1},
    };
    for (const Case& c : cases) {
        const int got = collator.compare(QString::fromUtf16(c.a), QString::fromUtf16(c.b));
        EXPECT_EQ((got > 0) - (got < 0), c.expected) << QString::fromUtf16(c.a).toStdString();
    }
}
