#include "common/handoff.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

using State = HandOff::State;

std::string shown(const QByteArray& bytes) { return bytes.toPercentEncoding("/").toStdString(); }

}  // namespace

TEST(HandOff, AMessageReadsBackAsItsFiles)
{
    const QStringList lists[] = {
        {},
        {"/a.lzh"},
        {QStringLiteral("/home/me/ゲーム/b c.zip"), "/x/../y.pex", QStringLiteral("/\U0001F3AE/z.pex")},
    };
    for (const QStringList& files : lists) {
        const std::optional<QByteArray> message = handOffMessage(files);
        ASSERT_TRUE(message) << files.join('|').toStdString();
        const HandOff read = readHandOff(*message);
        EXPECT_EQ(read.state, State::Whole) << shown(*message);
        EXPECT_EQ(read.files, files);
    }
    EXPECT_EQ(*handOffMessage({"/a", "/b"}), "/a\n/b\n\n");
    EXPECT_EQ(*handOffMessage({}), "\n");
}

TEST(HandOff, AMessageCutShortIsAwaited)
{
    const QByteArray message = *handOffMessage({QStringLiteral("/ゲーム.lzh"), "/b.zip"});
    for (qsizetype cut = 0; cut < message.size(); ++cut) {
        const HandOff read = readHandOff(message.left(cut));
        EXPECT_EQ(read.state, State::Partial) << shown(message.left(cut));
        EXPECT_TRUE(read.files.isEmpty());
    }
}

TEST(HandOff, WhatIsNoListOfPathsIsRefused)
{
    const QByteArray cases[] = {
        "relative.lzh\n\n",
        "/a\n\n/b\n\n",                 // more after the end
        "/a\r\n\r\n",                   // a control character
        QByteArray("/a\0b\n\n", 7),     // NUL
        "/a\x7f\n\n",                   // DEL
        "/a\xc2\x85\n\n",               // a control character of Latin-1's range (NEL)
        "/a\xc3\n\n",                   // a character cut short
        "/a\xc0\xaf\n\n",               // an overlong form
        "/a\xed\xa0\x80\n\n",           // a surrogate
        "\xef\xbb\xbf/a\n\n",           // a byte order mark before the path
        "\xff",                         // no UTF-8 at all, refused at once
        "x",                            // a path's first byte is "/"
        "\t",
        "GET / HTTP/1.1\r\n",
    };
    for (const QByteArray& bytes : cases) {
        const HandOff read = readHandOff(bytes);
        EXPECT_EQ(read.state, State::Refused) << shown(bytes);
        EXPECT_TRUE(read.files.isEmpty()) << shown(bytes);
    }
}

TEST(HandOff, NoiseIsRefusedAtOnce)
{
    QByteArray noise(5000, Qt::Uninitialized);
    QRandomGenerator random(7);
    for (char& b : noise)
        b = static_cast<char>(random.bounded(256));
    noise[0] = '/';  // even so
    EXPECT_EQ(readHandOff(noise).state, State::Refused);
    EXPECT_EQ(readHandOff(noise.left(200)).state, State::Refused);
}

TEST(HandOff, SizesAreBounded)
{
    const QString longest = "/" + QString(kHandOffMaxPathBytes - 1, u'a');
    EXPECT_TRUE(isHandOffPath(longest));
    EXPECT_FALSE(isHandOffPath(longest + "a"));
    EXPECT_EQ(readHandOff(longest.toUtf8() + "a").state, State::Refused);  // before its line ends

    QStringList many;
    for (qsizetype i = 0; i < kHandOffMaxFiles; ++i)
        many << QStringLiteral("/%1").arg(i);
    ASSERT_TRUE(handOffMessage(many));
    EXPECT_EQ(readHandOff(*handOffMessage(many)).files.size(), kHandOffMaxFiles);
    EXPECT_FALSE(handOffMessage(many << "/one-more"));
    EXPECT_EQ(readHandOff(many.join('\n').toUtf8() + "\n\n").state, State::Refused);

    // Paths as long as they may be, but too many bytes for one message.
    QStringList large;
    for (int i = 0; i < 300; ++i)
        large << longest;
    EXPECT_FALSE(handOffMessage(large));
    EXPECT_EQ(readHandOff(QByteArray(kHandOffMaxBytes + 1, '/')).state, State::Refused);
}

TEST(HandOff, OnlyPathsAMessageCanCarryAreWritten)
{
    EXPECT_FALSE(handOffMessage({"relative.pex"}));
    EXPECT_FALSE(handOffMessage({""}));
    EXPECT_FALSE(handOffMessage({"/a\nb.lzh"}));  // a name with a line break would split the line
    EXPECT_FALSE(handOffMessage({"/a", QString(QChar(0xD800)) + "/b"}));
    EXPECT_FALSE(handOffMessage({QStringLiteral("/a\u0085")}));
    EXPECT_TRUE(handOffMessage({QStringLiteral("/a\uFFFD")}));  // what a name undecodable in the locale became
}
