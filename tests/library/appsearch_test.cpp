// Finding apps by what is typed, and titles in reading order.
#include "library/appsearch.h"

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
    };
    for (const Case& c : cases)
        EXPECT_EQ(holdsSearch(foldForSearch(c.title), foldForSearch(c.typed)), c.found)
            << c.title.toStdString() << " / " << c.typed.toStdString();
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
