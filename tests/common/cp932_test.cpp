#include "common/cp932.h"

#include <gtest/gtest.h>

TEST(Cp932, JapaneseRoundTripsThroughTheWindowsTable)
{
    const QString text = QStringLiteral("お気に入り ソフト表");  // ソ and 表 end in 0x5C
    QByteArray bytes = cp932::encode(text);
    EXPECT_EQ(bytes, QByteArray("\x82\xa8\x8b\x43\x82\xc9\x93\xfc\x82\xe8\x20\x83\x5c\x83\x74\x83\x67\x95\x5c"));
    EXPECT_EQ(cp932::decode(bytes), text);
}

TEST(Cp932, BackslashAndTildeStayAscii)
{
    EXPECT_EQ(cp932::decode(QByteArray("C:\\a~b")), QStringLiteral("C:\\a~b"));
    EXPECT_EQ(cp932::encode(QStringLiteral("C:\\a~b")), QByteArray("C:\\a~b"));
}

TEST(Cp932, WindowsOnlyCharactersAreKept)
{
    // NEC and IBM extensions that plain Shift_JIS lacks.
    const QString text = QStringLiteral("①Ⅲ㈱");
    EXPECT_EQ(cp932::decode(cp932::encode(text)), text);
}

TEST(Cp932, CharactersWithoutAFormBecomeQuestionMarks)
{
    EXPECT_EQ(cp932::encode(QStringLiteral("a€b😀c")), QByteArray("a?b?c"));
    EXPECT_EQ(cp932::encode(QStringLiteral("é漢")), QByteArray("?\x8a\xbf"));
}

TEST(Cp932, InvalidBytesDecodeToReplacementCharacters)
{
    // A lone trail-less lead byte at the end, and 0x80/0xA0 which map to nothing.
    QString s = cp932::decode(QByteArray("a\x80" "b\x82", 4));
    EXPECT_EQ(s, QString::fromUtf8("a\xEF\xBF\xBD" "b\xEF\xBF\xBD"));
    EXPECT_EQ(cp932::decode(QByteArray("x\0y", 3)), QString::fromLatin1("x\0y", 3));
}

#ifndef _WIN32
// Decoding goes through lookup tables; they must say what the system converter
// says for every byte, every pair, and a lead byte meeting another.
TEST(Cp932, LookupAgreesWithTheConverterOnEveryPair)
{
    auto agree = [](const QByteArray& bytes) {
        return cp932::decode(bytes) == cp932::detail::decodeWithConverter(bytes.constData(), bytes.size());
    };
    int disagreements = 0;
    for (int a = 0; a < 256; ++a) {
        const char first = static_cast<char>(a);
        if (!agree(QByteArray(1, first)) && ++disagreements < 5)
            ADD_FAILURE() << "byte " << a;
        for (int b = 0; b < 256; ++b) {
            const char second = static_cast<char>(b);
            for (const QByteArray& bytes : {QByteArray{} + first + second, QByteArray{} + first + second + '\x40',
                                            "x" + QByteArray{} + first + second + '\x82'}) {
                if (!agree(bytes) && ++disagreements < 5)
                    ADD_FAILURE() << "bytes " << bytes.toHex().constData();
            }
        }
    }
    EXPECT_EQ(disagreements, 0);
}
#endif

TEST(Cp932, TruncateNeverSplitsADoubleByteCharacter)
{
    struct Case {
        QByteArray in;
        qsizetype max;
        QByteArray out;
    } cases[] = {
        {"abc", 5, "abc"},
        {"abc", 2, "ab"},
        {"a\x82\xa0", 2, "a"},           // would cut the kana in half
        {"a\x82\xa0", 3, "a\x82\xa0"},
        {"\x82\xa0\x82\xa2", 3, "\x82\xa0"},
        {"\xb1\xb2", 1, "\xb1"},         // half-width kana are single bytes
        {"", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cp932::truncate(c.in, c.max), c.out) << c.in.toHex().constData() << " max " << c.max;
}
