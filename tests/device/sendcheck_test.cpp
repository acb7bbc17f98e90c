#include "device/sendcheck.h"
#include "library/fileset.h"
#include "support/libraryfixture.h"
#include "transfer/appcheck.h"

#include <QFile>

#include <utility>

namespace {

using SendChecks = LibraryFixture;

// A device that answers with this BIOS, free room and files.
DeviceSnapshot seen(int bios, qint32 freeBytes, const QList<DeviceFile>& files = {})
{
    DeviceSnapshot device;
    device.result = DeviceResult::done();
    device.filesRead = true;
    device.version.number = static_cast<qint16>(bios);
    device.listing.files = files;
    device.listing.fileCount = static_cast<qint16>(files.size());
    device.listing.freeBytes = freeBytes;
    device.listing.freeSectors = static_cast<qint16>(freeBytes / 4096);
    return device;
}

QList<DeviceFile> named(const QStringList& names, qint32 size = 1)
{
    QList<DeviceFile> files;
    for (const QString& name : names)
        files.append({name, size});
    return files;
}

}  // namespace

TEST(SendCheckRules, BiosTextAgainstTheDevice)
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

TEST(SendCheckRules, SendChecksInTheirOrder)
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

TEST_F(SendChecks, TheAppAgainstTheDevice)
{
    pex("g/g.pex", "image", 3, 5000 - 296);  // two sectors
    text("g/g.mki", "[INSTALL]\r\nTITLE=Game\r\nVERSION=2\r\nBIOS=1.18\r\nMESSAGE=a$nb\r\nREADME=r.txt\r\n"
                    "[FILES]\r\nPEX=g.pex\r\nN=1\r\n[CREATOR]\r\nNAME=me\r\nURL=http://x/\r\nEMAIL=m@x\r\n");
    std::optional<AppRecord> app = reader().read(at("g/g.mki"));
    ASSERT_TRUE(app);
    const AppFileSet files = readAppFileSet(*app, settings.baseDir);
    const QString bios = app->info().bios;
    EXPECT_TRUE(checkAppSend(files, bios, seen(118, 8192)).canSend);
    // The status bar's text is the same however short the room; the sentence says by how much.
    for (const auto& [freeBytes, sectors] : {std::pair{8191, 1}, std::pair{0, 2}}) {
        const SendCheck noRoom = checkAppSend(files, bios, seen(118, freeBytes));
        EXPECT_EQ(noRoom.text, QStringLiteral("！空き容量が足りません")) << freeBytes;
        EXPECT_EQ(noRoom.sectorsShort, sectors) << freeBytes;
        EXPECT_EQ(noRoom.reason(), QStringLiteral("空き容量が足りません（あと %1 セクタ）").arg(sectors)) << freeBytes;
    }
    EXPECT_EQ(checkAppSend(files, bios, seen(117, 1 << 20)).text, kBiosTooNewText);
    const SendCheck offline = checkAppSend(files, bios, DeviceSnapshot{});
    EXPECT_FALSE(offline.canSend);
    EXPECT_FALSE(offline.connected);
    EXPECT_EQ(offline.text, QStringLiteral("！P/ECEが接続されていません"));
}

// A full directory has room for the app only when the device already holds
// every one of its files (a resend replaces them); without a device the files
// are still checked.
TEST_F(SendChecks, DirectoryEntriesAndTheFilesAreCheckedWithAndWithoutADevice)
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
        const DeviceSnapshot device = seen(120, 1 << 20, named(full + c.held));
        EXPECT_EQ(checkAppSend(readAppFileSet(*app, settings.baseDir), app->info().bios, device).text, c.text)
            << c.held.join(',').toStdString();
    }
    QFile::remove(at("g/g.dat"));
    EXPECT_EQ(checkAppSend(readAppFileSet(*app, settings.baseDir), app->info().bios, DeviceSnapshot{}).text,
              kFilesMissingText);
}


// The app is on the device when every file is there by its sent name with its
// size; some of it when any file is there at all.
TEST_F(SendChecks, HowMuchOfAnAppTheDeviceHolds)
{
    pex("g/G.PEX", "image", 3, 100);
    text("g/g.pfs", "G.PEX\r\ng.dat\r\n");
    text("g/g.dat", "data");
    std::optional<AppRecord> app = reader().read(at("g/g.pfs"));
    ASSERT_TRUE(app);
    const AppFileSet files = readAppFileSet(*app, settings.baseDir);
    const qint32 pexSize = static_cast<qint32>(QFileInfo(at("g/G.PEX")).size());
    struct Case {
        const char* what;
        QList<DeviceFile> held;
        OnDevice expected;
    } cases[] = {
        {"both, same sizes", {{"g.pex", pexSize}, {"g.dat", 4}, {"x.dat", 9}}, OnDevice::All},
        {"one of them", {{"g.pex", pexSize}}, OnDevice::Some},
        {"both, one of another size", {{"g.pex", pexSize}, {"g.dat", 5}}, OnDevice::Some},
        {"the names in another case", {{"G.PEX", pexSize}, {"G.DAT", 4}}, OnDevice::None},
        {"none", {{"x.dat", 4}}, OnDevice::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(appOnDevice(files, seen(120, 4096, c.held)), c.expected) << c.what;
        EXPECT_EQ(anyNameOnDevice(files.paths, seen(120, 4096, c.held)), c.expected != OnDevice::None) << c.what;
    }
    EXPECT_EQ(appOnDevice(files, DeviceSnapshot{}), OnDevice::None);
    QFile::remove(at("g/g.dat"));  // a file gone from the PC is no longer the device's copy of it
    EXPECT_EQ(appOnDevice(readAppFileSet(*app, settings.baseDir), seen(120, 4096, cases[0].held)), OnDevice::Some);
}
