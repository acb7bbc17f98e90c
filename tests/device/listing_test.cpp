/*
 * Checks the parsing of the device's text directory listing and the mapping of device library
 * result codes. parseDeviceListing must read exact whole listings, reject every other form rather
 * than give a shorter list, decode Japanese names, and in a cut mode keep only the whole lines of
 * a truncated text. DeviceResult::fromCode turns a code, and whether a file was asked for, into a
 * kind, a refusal, flags and user texts, which the tables check code by code.
 */
#include "device/deviceresult.h"
#include "device/devicelink.h"

#include <gtest/gtest.h>

// Each case gives the files in listing order and the free sectors; free bytes must be the sectors
// times 4096, so 7 sectors gives 28672.
TEST(Listing, WholeListingsAsDevicesWriteThem)
{
    struct Case {
        const char* what;
        QByteArray text;
        QList<std::pair<const char*, int>> files;
        int freeSectors;
    } cases[] = {
        {"no files", "  120 sectors (491520 bytes free)\n", {}, 120},
        {"as the virtual device writes it",
         "  0:    4096 hoge.pex\n  1:      12 a.dat\n  2:       0 empty\n    7 sectors (28672 bytes free)\n",
         {{"hoge.pex", 4096}, {"a.dat", 12}, {"empty", 0}}, 7},
        {"fields wider than their places", "1000:123456789 big.dat\n32767 sectors (134213632 bytes free)\n",
         {{"big.dat", 123456789}}, 32767},
        {"the index is the device's, not counted on", "  5:       1 a\n  2:       1 b\n    0 sectors (0 bytes free)\n",
         {{"a", 1}, {"b", 1}}, 0},
        {"names differing only in case are two files", "  0:       1 A.PEX\n  1:       2 a.pex\n    1 sectors (4096 bytes free)\n",
         {{"A.PEX", 1}, {"a.pex", 2}}, 1},
        {"a name of the device's full length", "  0:       1 abcdefghijklmnopqrstuvwx\n    1 sectors (4096 bytes free)\n",
         {{"abcdefghijklmnopqrstuvwx", 1}}, 1},
    };
    // The cases show that an index wider than its column with no leading blank is read, indices
    // like 5 then 2 are not checked, names of 24 characters are kept, and case-differing names are
    // distinct.
    for (const Case& c : cases) {
        const std::optional<DeviceListing> listing = parseDeviceListing(c.text);
        ASSERT_TRUE(listing) << c.what;
        EXPECT_TRUE(listing->complete) << c.what;
        EXPECT_EQ(listing->fileCount, c.files.size()) << c.what;
        ASSERT_EQ(listing->files.size(), c.files.size()) << c.what;
        for (qsizetype i = 0; i < c.files.size(); ++i) {
            EXPECT_EQ(listing->files[i].name, QString::fromLatin1(c.files[i].first)) << c.what;
            EXPECT_EQ(listing->files[i].size, c.files[i].second) << c.what;
        }
        EXPECT_EQ(listing->freeSectors, c.freeSectors) << c.what;
        EXPECT_EQ(listing->freeBytes, qint64(c.freeSectors) * 4096) << c.what;
    }
}

// A listing that does not read whole is no listing: never a shorter one.
TEST(Listing, AnythingButTheFormIsUnreadable)
{
    // Most cases add this whole summary so that each fails only for its own defect.
    const QByteArray summary = "  100 sectors (409600 bytes free)\n";
    struct Case {
        const char* what;
        QByteArray text;
    } cases[] = {
        {"empty", ""},
        {"a NUL inside a name", QByteArray("  0:       3 a\0b.pex\n", 22) + summary},
        {"a NUL after a line end", QByteArray("  0:       3 a.pex\n\0", 21) + summary},
        {"no free-space line", "  0:       3 a.pex\n  1:       3 b.pex\n  2:       3 c.pex\n"},
        {"no final line end", "  0:       3 a.pex\n  100 sectors (409600 bytes free)"},
        {"a line of neither form", "  0:       3 a.pex\nhello\n" + summary},
        {"an index that is no number", "  x:       3 a.pex\n" + summary},
        {"a size that is no number", "  0:       ? a.pex\n" + summary},
        {"a negative size", "  0:      -3 a.pex\n" + summary},
        {"no name", "  0:       3 \n" + summary},
        {"a blank in the name", "  0:       3 a b.pex\n" + summary},
        {"a name longer than the device keeps", "  0:       3 abcdefghijklmnopqrstuvwxy\n" + summary},
        {"a name listed twice", "  0:       3 x.pex\n  1:       3 dup.pex\n  2:       3 dup.pex\n" + summary},
        {"a size beyond 2^31 - 1", "  0:2147483648 a.pex\n" + summary},
        {"free sectors of 2^32", "  4294967296 sectors (17592186044416 bytes free)\n"},
        {"more sectors than any device", "  32768 sectors (134217728 bytes free)\n"},
        {"bytes that are not the sectors'", "  5 sectors (999999999 bytes free)\n"},
        {"a summary with more after it", "  5 sectors (20480 bytes free) and more\n"},
        {"the summary before the files", summary + "  0:       3 a.pex\n"},
        {"lines ended by CR LF", "  0:       3 a.pex\r\n  100 sectors (409600 bytes free)\r\n"},
    };
    // Sizes must fit 2^31 - 1, sectors must stay below 32768, bytes must match sectors, and the
    // summary must come last with nothing after it.
    for (const Case& c : cases)
        EXPECT_FALSE(parseDeviceListing(c.text)) << c.what;
    // The loop runs kMostDeviceEntries + 1 times; names differ and the indices are not checked, so
    // only the count is wrong.
    QByteArray tooMany;
    for (int i = 0; i <= kMostDeviceEntries; ++i)
        tooMany += "  0:       0 f" + QByteArray::number(i) + "\n";
    EXPECT_FALSE(parseDeviceListing(tooMany + summary)) << "more files than any device holds";
}

// A name given as encoded bytes must come back as the Japanese text ゲーム.pex.
TEST(Listing, JapaneseNamesAreDecoded)
{
    const std::optional<DeviceListing> listing =
        parseDeviceListing("  0:       7 \x83\x51\x81\x5b\x83\x80.pex\n    1 sectors (4096 bytes free)\n");
    ASSERT_TRUE(listing);
    ASSERT_EQ(listing->files.size(), 1);
    EXPECT_EQ(listing->files[0].name, QStringLiteral("ゲーム.pex"));
}

// Only 1001, 1002 and 1005 to 1007 have a text; 1000, 1003, 1008 and 5 give an empty one.
TEST(DeviceErrors, TextsOfTheDeviceResults)
{
    struct Case {
        int result;
        QString text;
    } cases[] = {
        {1001, QStringLiteral("タイムアウト")},
        {1002, QStringLiteral("BIOSのバージョンが違う")},
        {1005, QStringLiteral("PFFS の容量が一杯でファイルを書き込めない")},
        {1006, QStringLiteral("PFFS のディレクトリが一杯でファイルを書き込めない")},
        {1007, QStringLiteral("PFFS のファイル名が不正")},
        {1003, QString()},
        {1008, QString()},
        {1000, QString()},
        {5, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(deviceErrorText(DeviceResult::fromCode(c.result)), c.text) << c.result;
}

// What each number of the device library stands for, asked as questions.
TEST(DeviceErrors, EachResultIsOneKind)
{
    using Kind = DeviceResult::Kind;
    using Refusal = DeviceResult::Refusal;
    // fileAsked changes the meaning of a code: 1 is a NoSuchFile refusal when a file was asked for
    // and a plain failure otherwise.
    struct Case {
        int code;
        bool fileAsked;
        Kind kind;
        Refusal refusal;
        bool endsRun;
        bool deviceError;
    } cases[] = {
        {0, false, Kind::Done, Refusal::None, false, false},
        {-1, false, Kind::NoDevice, Refusal::None, true, false},
        {-2, true, Kind::PcWriteFailed, Refusal::None, false, false},
        {-3, false, Kind::LinkLost, Refusal::None, true, false},
        {1001, false, Kind::NoAnswer, Refusal::None, true, true},
        {-4, false, Kind::Unreadable, Refusal::None, false, false},
        {-5, false, Kind::Unreadable, Refusal::None, false, false},
        {-6, true, Kind::Stopped, Refusal::None, false, false},
        {1005, false, Kind::Refused, Refusal::Full, false, true},
        {1006, false, Kind::Refused, Refusal::NoEntryFree, false, true},
        {1007, false, Kind::Refused, Refusal::BadName, false, true},
        {1002, false, Kind::Refused, Refusal::Other, false, true},
        {1, true, Kind::Refused, Refusal::NoSuchFile, false, false},
        {1, false, Kind::Failed, Refusal::None, false, false},
        {7, true, Kind::Failed, Refusal::None, false, false},
    };
    // Only -1, -3 and 1001 end a run, and only the 1000-range codes count as device errors.
    for (const Case& c : cases) {
        const DeviceResult r = DeviceResult::fromCode(c.code, c.fileAsked);
        EXPECT_EQ(r.kind(), c.kind) << c.code;
        EXPECT_EQ(r.refusal(), c.refusal) << c.code;
        EXPECT_EQ(r.endsRun(), c.endsRun) << c.code;
        EXPECT_EQ(r.isDeviceError(), c.deviceError) << c.code;
        EXPECT_EQ(r.isDone(), c.code == 0) << c.code;
    }
    // A general failure shows its code in parentheses, as 7 does here.
    EXPECT_EQ(deviceResultText(DeviceResult::noDevice()), QStringLiteral("P/ECEが接続されていません"));
    EXPECT_EQ(deviceResultText(DeviceResult::fromCode(7)), QStringLiteral("P/ECEとの転送に失敗しました (7)"));
    // -4 and -5 share the Unreadable kind but their texts differ: -5 is about the listing, -4
    // about the device's answer.
    EXPECT_TRUE(deviceResultText(DeviceResult::fromCode(-5)).startsWith(QStringLiteral("P/ECEの一覧を読めませんでした")));
    EXPECT_TRUE(deviceResultText(DeviceResult::fromCode(-4)).startsWith(QStringLiteral("P/ECEの答えを読めませんでした")));
}

TEST(Listing, CutByTheBufferReadsWholeLinesOnly)
{
    struct Case {
        const char* what;
        QByteArray text;
        int files;
        int freeSectors;
        const char* lastName;
    } cases[] = {
        {"cut inside a file line", "  0:       5 a.pex\n  1:      12 bb.dat\n  2:       7 ccc", 2, 0, "bb.dat"},
        {"cut inside the summary", "  0:       5 a.pex\n   12 sectors (491", 1, 0, "a.pex"},
        {"cut right after a file line", "  0:       5 a.pex\n  1:      12 bb.dat\n", 2, 0, "bb.dat"},
        {"summary whole", "  0:       5 a.pex\n   12 sectors (49152 bytes free)\n", 1, 12, "a.pex"},
        {"nothing whole", "  0:   ", 0, 0, ""},
    };
    for (const Case& c : cases) {
        // The true argument reads a text cut short by a buffer: a trailing partial line is
        // dropped, and complete is false in every case here, even when the summary is whole.
        const std::optional<DeviceListing> listing = parseDeviceListing(c.text, true);
        ASSERT_TRUE(listing) << c.what;
        EXPECT_FALSE(listing->complete) << c.what;
        EXPECT_EQ(listing->fileCount, c.files) << c.what;
        EXPECT_EQ(listing->files.size(), c.files) << c.what;
        // Free sectors stay zero unless the summary line is whole, as "cut inside the summary"
        // shows.
        EXPECT_EQ(listing->freeSectors, c.freeSectors) << c.what;
        EXPECT_EQ(listing->files.isEmpty() ? QString() : listing->files.last().name, QString::fromLatin1(c.lastName))
            << c.what;
    }
    // What is whole in a cut text is held to the same form.
    EXPECT_FALSE(parseDeviceListing("  0:       5 a.pex\nhello\n  2:   ", true));
    // The whole lines of a cut text must still be valid: a stray line, a duplicate name or a NUL
    // rejects it.
    EXPECT_FALSE(parseDeviceListing("  0:       5 a.pex\n  1:       5 a.pex\n  2:   ", true));
    EXPECT_FALSE(parseDeviceListing(QByteArray("  0:       5 a.pex\n  1:  \0", 26), true));
}
