// Finding apps by what is typed, and titles in reading order.
#include "library/appsearch.h"
#include "library/applistmodel.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>

TEST(AppSearch, WhatIsTypedFindsTitlesAsJapaneseReadersRead)
{
    struct Case {
        QString title;
        QString typed;
        bool found;
    } cases[] = {
        {QStringLiteral("シューティングゲーム"), QStringLiteral("げーむ"), true},  // hiragana finds katakana
        {QStringLiteral("とけい"), QStringLiteral("トケイ"), true},                // and the other way round
        {QStringLiteral("ﾊﾟｽﾞﾙｹﾞｰﾑ"), QStringLiteral("パズルゲーム"), true},     // half width, marks and all
        {QStringLiteral("パズルゲーム"), QStringLiteral("ﾊﾟｽﾞﾙ"), true},
        {QStringLiteral("ゲ―ム"), QStringLiteral("げーむ"), true},    // a bar for the long vowel
        {QStringLiteral("ゲ－ム"), QStringLiteral("ｹﾞｰﾑ"), true},     // a full-width dash
        {QStringLiteral("スーパー〜"), QStringLiteral("すーぱーー"), true},  // a wave after kana
        {QStringLiteral("ゲーム-2"), QStringLiteral("-2"), true},     // an ASCII dash stays a dash
        {QStringLiteral("ＡＢＣ Soft"), QStringLiteral("abc soft"), true},
        {QStringLiteral("ヴァンパイア"), QStringLiteral("ゔぁんぱいあ"), true},
        {QStringLiteral("ゲーム"), QStringLiteral("けーむ"), false},  // the voicing mark counts
        {QStringLiteral("ゲーム"), QStringLiteral("げえむ"), false},  // a long vowel is no vowel
        {QStringLiteral("ABC"), QString(), true},
        // Every dash and wave reads as the long vowel after kana, in the title and the search alike.
        {QStringLiteral("ゲ〜ム"), QStringLiteral("〜"), true},  // a search that starts with one may follow kana
        {QStringLiteral("ゲ〜ム"), QStringLiteral("～む"), true},
        {QStringLiteral("〜Special〜"), QStringLiteral("〜s"), true},  // or not
        {QStringLiteral("ゲーム"), QStringLiteral("ゲ\u2010ム"), true},  // ‐
        {QStringLiteral("ゲーム"), QStringLiteral("ゲ\u2011ム"), true},  // ‑
        {QStringLiteral("ゲ\u2013ム"), QStringLiteral("げーむ"), true},  // –
        {QStringLiteral("ゲ\u2014ム"), QStringLiteral("ゲ―ム"), true},   // — and ―
        {QStringLiteral("ｹﾞ―ﾑ"), QStringLiteral("げーむ"), true},  // after a half-width voicing mark
        {QStringLiteral("ﾊﾟ〜ﾂ"), QStringLiteral("ぱーつ"), true},  // and a half-width semi-voicing mark
        {QStringLiteral("A－B"), QStringLiteral("a-b"), true},       // after letters a dash stays a dash
        {QStringLiteral("A－B"), QStringLiteral("aーb"), false},
        // ¥ is the byte 0x5C a title may show either way.
        {QStringLiteral("¥100"), QStringLiteral("\\100"), true},
        {QStringLiteral("C:\\"), QStringLiteral("￥"), true},
        {QStringLiteral("¥100"), QStringLiteral("￥1"), true},
        {QStringLiteral("\\100"), QStringLiteral("¥"), true},
        // Control characters in what is pasted are blanks, never a field's end.
        {QStringLiteral("X\nnl"), QStringLiteral("x\nnl"), false},
        {QStringLiteral("X nl"), QStringLiteral("x\nnl"), true},
        {QStringLiteral("ABC"), QStringLiteral("\t\n"), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(holdsSearch(foldForSearch(c.title), foldSearch(c.typed)), c.found)
            << c.title.toStdString() << " / " << c.typed.toStdString();
}

// What a search looks in are three fields: a search never spans two of them.
TEST(AppSearch, NoHitSpansTwoFields)
{
    AppListModel apps;
    apps.setMakerLookup([](const QString&) { return QStringLiteral("Maker"); });
    ASSERT_TRUE(apps.add(QStringLiteral("nlgame"), QStringLiteral("X"), LazyIcon()));
    const QString searched = apps.index(0).data(AppListModel::SearchRole).toString();
    struct Case {
        QString typed;
        bool found;
    } cases[] = {
        {QStringLiteral("x"), true},
        {QStringLiteral("nlgame"), true},
        {QStringLiteral("maker"), true},
        {QStringLiteral("X\nnl"), false},
        {QStringLiteral("nlgame\nmaker"), false},
        {QStringLiteral("X\rnlgame"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(holdsSearch(searched, foldSearch(c.typed)), c.found) << c.typed.toStdString();
}

// A paste of thousands of combining marks is cut before it is folded: the
// folding is of a bounded text however much was pasted.
TEST(AppSearch, AHugePasteIsCutBeforeFolding)
{
    QString marks;
    for (int i = 0; i < 50'000; ++i)
        marks += QStringLiteral("\u0301\u0316");
    const QStringList folded = foldSearch(QStringLiteral("a") + marks);
    ASSERT_FALSE(folded.isEmpty());
    for (const QString& search : folded)
        EXPECT_LE(search.size(), kLongestSearch);
    EXPECT_FALSE(holdsSearch(foldForSearch(QStringLiteral("a")), folded));
}

TEST(AppSearch, PlainTextFoldsLikeNormalisedText)
{
    // Titles of ASCII, kana and kanji skip normalising: they must fold as if they had not.
    for (const QString& text : {QStringLiteral("Game 10"), QStringLiteral("シューティングゲーム"), QStringLiteral("テトリス風"),
                                QStringLiteral("ヷ・ヽ")})
        EXPECT_EQ(foldForSearch(text), foldForSearch(text + QStringLiteral("Ａ")).chopped(1)) << text.toStdString();
}

TEST(AppSearch, TitlesComeInReadingOrder)
{
    struct Case {
        QStringList titles;
        QStringList ordered;
    } cases[] = {
        {{QStringLiteral("とけい"), QStringLiteral("テトリス風"), QStringLiteral("エクストラ")},
         {QStringLiteral("エクストラ"), QStringLiteral("テトリス風"), QStringLiteral("とけい")}},
        {{QStringLiteral("ゲーム10"), QStringLiteral("ｹﾞｰﾑ3"), QStringLiteral("げーむ2")},
         {QStringLiteral("げーむ2"), QStringLiteral("ｹﾞｰﾑ3"), QStringLiteral("ゲーム10")}},
        {{"beta", "Alpha", QStringLiteral("ａｌｐｈａ２"), "alpha10"},
         {"Alpha", QStringLiteral("ａｌｐｈａ２"), "alpha10", "beta"}},
    };
    const TitleOrder order;
    for (const Case& c : cases) {
        QStringList titles = c.titles;
        std::stable_sort(titles.begin(), titles.end(),
                         [&](const QString& a, const QString& b) { return order.compare(a, b) < 0; });
        EXPECT_EQ(titles, c.ordered);
    }
}
