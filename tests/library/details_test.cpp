#include "library/details.h"
#include "library/fileset.h"
#include "device/devicestate.h"
#include "libraryfixture.h"

namespace {

using Details = LibraryFixture;

}  // namespace

TEST(DetailsChecks, BiosTextAgainstTheDevice)
{
    struct Case {
        const char* bios;
        int device;
        bool tooNew;
    } cases[] = {
        {"1.20", 120, false}, {"1.2", 120, false},   {"1.21", 120, true},  {"1.18", 118, false},
        {"1.181", 118, true}, {"1.180", 118, false}, {" 2", 199, true},    {"", 0, false},
        {"abc", 0, false},    {"1.2x", 119, true},   {"0.99", 100, false}, {"99999999999", 120, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(biosTooNew(QString::fromLatin1(c.bios), c.device), c.tooNew) << c.bios << " on " << c.device;
}

TEST(DetailsChecks, SendChecksInTheirOrder)
{
    struct Case {
        qint64 size;
        bool tooNew;
        qint64 free;
        int newEntries;
        int freeEntries;
        SendCheck expected;
    } cases[] = {
        {4096, true, 0, 1, 0, {false, kBiosTooNewText}},     {0, false, 4096, 1, 0, {false, kInvalidFilesText}},
        {-1, false, 4096, 1, 0, {false, kFilesMissingText}}, {8192, false, 4096, 1, 0, {false, kNoRoomText}},
        {4096, false, 4096, 1, 1, {true, QString()}},        {0, true, 0, 0, 0, {false, kBiosTooNewText}},
        {4096, false, 4096, 2, 1, {false, noEntryText(kDeviceDirectoryEntries)}},    {4096, false, 4096, 0, 0, {true, QString()}},
    };
    for (const Case& c : cases) {
        SendCheck check = checkSend(c.size, c.tooNew, c.free, c.newEntries, c.freeEntries);
        EXPECT_EQ(check.canSend, c.expected.canSend) << c.size;
        EXPECT_EQ(check.text, c.expected.text) << c.size;
    }
}

TEST(DetailsChecks, SizeTextCountsSectors)
{
    EXPECT_EQ(sizeText(8192), "8192bytes (2sectors)");
    EXPECT_EQ(sizeText(4095), "4095bytes (1sectors)");
    EXPECT_EQ(sizeText(0), "0bytes (0sectors)");
    EXPECT_EQ(sizeText(-1), "-1bytes (0sectors)");
}

TEST_F(Details, DescribeAppFillsTheRowsAndChecksAgainstTheDevice)
{
    pex("g/g.pex", "image", 3, 5000 - 296);  // two sectors
    text("g/g.mki", "[INSTALL]\r\nTITLE=Game\r\nVERSION=2\r\nBIOS=1.18\r\nMESSAGE=a$nb\r\nREADME=r.txt\r\n"
                    "[FILES]\r\nPEX=g.pex\r\nN=1\r\n[CREATOR]\r\nNAME=me\r\nURL=http://x/\r\nEMAIL=m@x\r\n");
    std::optional<AppRecord> app = reader().read(at("g/g.mki"));
    ASSERT_TRUE(app);
    AppDetails fits = describeApp(*app, {true, 118, 8192, 0, {}}, settings.baseDir);
    EXPECT_EQ(fits.values, (QStringList{"Game", "2", "1.18", "8192bytes (2sectors)", "", "me", "http://x/", "m@x"}));
    EXPECT_EQ(fits.values.size(), detailsRows().size());
    EXPECT_EQ(fits.comment, "a\r\nb");
    EXPECT_TRUE(fits.send.canSend);
    EXPECT_TRUE(fits.hasReadme);
    EXPECT_EQ(describeApp(*app, {true, 118, 8191, 0, {}}, settings.baseDir).send.text, kNoRoomText);
    EXPECT_EQ(describeApp(*app, {true, 117, 1 << 20, 0, {}}, settings.baseDir).send.text, kBiosTooNewText);
    const AppDetails offline = describeApp(*app, {false, 0, 0, 0, {}}, settings.baseDir);
    EXPECT_FALSE(offline.send.canSend);
    EXPECT_EQ(offline.send.text, QStringLiteral("！P/ECEが接続されていません"));
    EXPECT_EQ(offline.values, fits.values);
}

// A full directory has room for the app only when the device already holds
// every one of its files (a resend replaces them); without a device the files
// are still checked.
TEST_F(Details, DirectoryEntriesAndTheFilesAreCheckedWithAndWithoutADevice)
{
    pex("g/g.pex", "image", 3, 100);
    text("g/g.pfs", "g.pex\r\ng.dat\r\n");
    text("g/g.dat", "data");
    std::optional<AppRecord> app = reader().read(at("g/g.pfs"));
    ASSERT_TRUE(app);
    QStringList full;
    for (int i = 0; i < kDeviceDirectoryEntries - 2; ++i)
        full << QStringLiteral("f%1.dat").arg(i);
    struct Case {
        QStringList held;  // besides the 94 others
        QString text;
    } cases[] = {
        {{"other.dat"}, noEntryText(kDeviceDirectoryEntries)},        // one entry free, two files new
        {{"g.pex"}, QString()},               // one free, one new
        {{"other.dat", "g.pex"}, noEntryText(kDeviceDirectoryEntries)},  // none free, one new
        {{"g.pex", "g.dat"}, QString()},      // none free, both replaced
    };
    for (const Case& c : cases) {
        const QStringList held = full + c.held;
        const DeviceSeen seen{true, 120, 1 << 20, int(held.size()), held};
        EXPECT_EQ(describeApp(*app, seen, settings.baseDir).send.text, c.text) << c.held.join(',').toStdString();
    }
    QFile::remove(at("g/g.dat"));
    EXPECT_EQ(describeApp(*app, {false, 0, 0, 0, {}}, settings.baseDir).send.text, kFilesMissingText);
}

TEST(DetailsRows, CaptionsAndLinks)
{
    QStringList captions;
    for (const DetailsRow& row : detailsRows())
        captions << row.caption;
    EXPECT_EQ(captions, (QStringList{QStringLiteral("アプリケーション名"), QStringLiteral("バージョン番号"),
                                     QStringLiteral("対応BIOSバージョン"), QStringLiteral("全ファイルサイズ"), "",
                                     QStringLiteral("製作者"), "URL", QStringLiteral("メールアドレス")}));
    EXPECT_EQ(detailsRows()[6].link, DetailsLink::Web);
    EXPECT_EQ(detailsRows()[7].link, DetailsLink::Mail);
    EXPECT_EQ(detailsRows()[5].link, DetailsLink::None);
}
