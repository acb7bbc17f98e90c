#include "device/deviceresult.h"
#include "device/devicelink.h"

#include <gtest/gtest.h>

namespace {

struct Parsed {
    DeviceListing info;
    QList<DeviceFile> files;
};

Parsed parse(const QByteArray& text)
{
    Parsed p;
    p.info = parseDeviceListing(text);
    p.files = p.info.files;
    return p;
}

}  // namespace

TEST(Listing, SummaryAloneMeansNoFiles)
{
    Parsed p = parse("  120 sectors (491520 bytes free)\n");
    EXPECT_EQ(p.info.fileCount, 0);
    EXPECT_TRUE(p.files.isEmpty());
    EXPECT_EQ(p.info.freeSectors, 120);
    EXPECT_EQ(p.info.freeBytes, 491520);
}

TEST(Listing, FileLinesGiveNameAndSize)
{
    Parsed p = parse("  3:    4096 hoge.pex\n  4:12 a.dat\nx:   0 empty\n   7 sectors (28672 bytes) free\n");
    ASSERT_EQ(p.info.fileCount, 3);
    ASSERT_EQ(p.files.size(), 3);
    EXPECT_EQ(p.files[0].name, "hoge.pex");
    EXPECT_EQ(p.files[0].size, 4096);
    EXPECT_EQ(p.files[1].name, "a.dat");
    EXPECT_EQ(p.files[1].size, 12);
    EXPECT_EQ(p.files[2].size, 0);
    EXPECT_EQ(p.info.freeSectors, 7);
    EXPECT_EQ(p.info.freeBytes, 28672);
}

TEST(Listing, SummaryEdgeCases)
{
    struct Case {
        const char* summary;
        int sectors;
        int bytes;
    } cases[] = {
        {"10 sectors ( 40960 bytes)\n", 10, 0},   // a blank after "("
        {"10 sectors (40960)\n", 10, 0},          // no blank after the count
        {"10 (40960 x)\n", 10, 40960},
        {"10 no bracket 5 x\n", 10, 0},
        {"10\n", 0, 0},                            // no blank after the sectors
        {"junk\n", 0, 0},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        Parsed p = parse(c.summary);
        EXPECT_EQ(p.info.fileCount, 0) << c.summary;
        EXPECT_EQ(p.info.freeSectors, c.sectors) << c.summary;
        EXPECT_EQ(p.info.freeBytes, c.bytes) << c.summary;
    }
}

TEST(Listing, NoFinalLineEndReadsTheLastPieceAsSummary)
{
    Parsed p = parse("0: 5 a.pex\n3 s (12288 b)");
    EXPECT_EQ(p.info.fileCount, 0);
    EXPECT_EQ(p.info.freeSectors, 0);  // the summary piece is "0: 5 a.pex"
    EXPECT_TRUE(p.files.isEmpty());
}

TEST(Listing, JapaneseNamesAreDecoded)
{
    Parsed p = parse("0: 7 \x83\x51\x81\x5b\x83\x80.pex\n1 s (4096 b)\n");
    ASSERT_EQ(p.files.size(), 1);
    EXPECT_EQ(p.files[0].name, QStringLiteral("ゲーム.pex"));
}

TEST(Listing, NumericValue)
{
    struct Case {
        const char* text;
        qint64 value;
    } cases[] = {{"  12ab", 12}, {"ab", 0}, {"", 0}, {"\t 7 8", 7}, {"-5", 0}, {"99999999999", 2147483647}};
    for (const Case& c : cases)
        EXPECT_EQ(leadingNumber(c.text), c.value) << c.text;
}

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
        {1005, false, Kind::Refused, Refusal::Full, false, true},
        {1006, false, Kind::Refused, Refusal::NoEntryFree, false, true},
        {1007, false, Kind::Refused, Refusal::BadName, false, true},
        {1002, false, Kind::Refused, Refusal::Other, false, true},
        {1, true, Kind::Refused, Refusal::NoSuchFile, false, false},
        {1, false, Kind::Failed, Refusal::None, false, false},
        {7, true, Kind::Failed, Refusal::None, false, false},
    };
    for (const Case& c : cases) {
        const DeviceResult r = DeviceResult::fromCode(c.code, c.fileAsked);
        EXPECT_EQ(r.kind(), c.kind) << c.code;
        EXPECT_EQ(r.refusal(), c.refusal) << c.code;
        EXPECT_EQ(r.endsRun(), c.endsRun) << c.code;
        EXPECT_EQ(r.isDeviceError(), c.deviceError) << c.code;
        EXPECT_EQ(r.isDone(), c.code == 0) << c.code;
    }
    EXPECT_EQ(deviceResultText(DeviceResult::noDevice()), QStringLiteral("P/ECEが接続されていません"));
    EXPECT_EQ(deviceResultText(DeviceResult::fromCode(7)), QStringLiteral("P/ECEとの転送に失敗しました (7)"));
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
        DeviceListing listing = parseDeviceListing(c.text, true);
        EXPECT_EQ(listing.fileCount, c.files) << c.what;
        EXPECT_EQ(listing.files.size(), c.files) << c.what;
        EXPECT_EQ(listing.freeSectors, c.freeSectors) << c.what;
        EXPECT_EQ(listing.files.isEmpty() ? QString() : listing.files.last().name, QString::fromLatin1(c.lastName))
            << c.what;
    }
}
