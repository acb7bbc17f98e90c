/*
 * Tests the in-memory flash model the emulated device runs on. It covers which file names are
 * accepted, write/read/remove result codes against the sector and directory limits, the text
 * listing and its buffer cut, what start() records, and saving to a file and loading back. Each
 * test builds a FlashImage, sets its public limits or file list directly, and checks method
 * results against the devlink error constants. Appending to files directly skips write()'s checks.
 * This lets the load tests produce images that load() must refuse.
 */
#include "device/linkprotocol.h"
#include "flashimage.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Accepted names are 1 to 24 bytes, with no blank, slash, backslash, colon or control byte, and
// are not "." or "..". Any multibyte sequence must be whole and in range. "..." passes because
// only the two exact dot names are refused.
TEST(FlashImage, NameRules)
{
    struct Case {
        QByteArray name;
        bool valid;
    } cases[] = {
        {"a", true},
        {"abcdefghijklmnopqrstuvwx", true},   // 24 bytes
        {"abcdefghijklmnopqrstuvwxy", false},  // 25
        {"", false},
        {"a b", false},
        {"a/b", false},
        {"a\\b", false},
        {"a:b", false},
        {"a\tb", false},
        {QByteArray("a\x01", 2), false},
        {"\x83\x51\x81\x5b\x83\x80.pex", true},
        {".", false},
        {"..", false},
        {"...", true},
        {"a\x81", false},         // a lead byte without its trail byte
        {QByteArray("\x81\x20" "b", 3), false},  // a trail byte out of range
        {QByteArray("\xa0" "x", 2), false},  // not a CP932 character
        {"\xff", false},
        {QByteArray("\xb1\xb2", 2), true},  // half-width katakana
    };
    // The name is printed in hex on failure because many cases are not printable.
    for (const Case& c : cases)
        EXPECT_EQ(FlashImage::validName(c.name), c.valid) << c.name.toHex().constData();
}

// Sectors hold 4096 bytes, so 4097 bytes round up to two of the three sectors. The second
// 4097-byte file also needs two and gets kFull.
TEST(FlashImage, WriteResultsAndCapacity)
{
    FlashImage image;
    image.sectors = 3;
    image.maxFiles = 2;
    EXPECT_EQ(image.write("a.pex", QByteArray(4097, 'a')), 0);  // two sectors
    EXPECT_EQ(image.freeSectors(), 1);
    EXPECT_EQ(image.write("b.pex", QByteArray(4097, 'b')), devlink::kFull);
    EXPECT_EQ(image.files.size(), 1);  // nothing of the refused file is kept
    // Ten bytes fit the last free sector, and this fills the two-entry directory. The empty c.pex
    // needs no sector but is still refused for want of an entry.
    EXPECT_EQ(image.write("b.pex", QByteArray(10, 'b')), 0);
    EXPECT_EQ(image.write("c.pex", QByteArray()), devlink::kDirectoryFull);
    // 8192 bytes need two sectors while b.pex holds the third. This passes only because a.pex's
    // own two sectors count as free when it is replaced.
    EXPECT_EQ(image.write("a.pex", QByteArray(4096 * 2, 'A')), 0);  // replacing frees the old sectors
    EXPECT_EQ(image.write("bad name", "x"), devlink::kBadName);
    QByteArray data;
    EXPECT_EQ(image.read("a.pex", data), 0);
    EXPECT_EQ(data, QByteArray(8192, 'A'));
    // A missing file only has to give a positive code of at most 1000, not a particular constant.
    EXPECT_LE(image.read("none", data), 1000);
    EXPECT_GT(image.read("none", data), 0);
    EXPECT_LE(image.remove("none"), 1000);
    EXPECT_EQ(image.remove("a.pex"), 0);
    // Removing the two-sector a.pex leaves b.pex's single sector in use, so two of three are free.
    EXPECT_EQ(image.freeSectors(), 2);
}

// Each entry shows its index and right-aligned size before the name. The last line counts free
// sectors and bytes: 128 sectors less one each for the two files gives 126, and 126 * 4096 =
// 516096.
TEST(FlashImage, ListingLayout)
{
    FlashImage image;
    image.write("hoge.pex", QByteArray(4096, 'x'));
    image.write("a.dat", QByteArray(5, 'x'));
    EXPECT_EQ(image.listing(4096), QByteArray("  0:    4096 hoge.pex\n"
                                              "  1:       5 a.dat\n"
                                              "  126 sectors (516096 bytes free)\n"));
    // A 10-byte buffer keeps nine characters plus the NUL, so nine characters come back. A zero
    // buffer gives nothing.
    EXPECT_EQ(image.listing(10), QByteArray("  0:    4"));  // cut to the buffer, NUL included
    EXPECT_EQ(image.listing(0), QByteArray());
}

// An image starting with kExecSrfMagic is taken as the launcher and records the name after the
// comma on exec.dat's first line. Without exec.dat a marker text is recorded. Any other image is
// recorded by size: "something else" is 14 bytes.
TEST(FlashImage, LauncherStartsTheProgramNamedInExecDat)
{
    FlashImage image;
    QByteArray srf = QByteArray(kExecSrfMagic) + "\nlauncher";
    image.start(srf);
    EXPECT_EQ(image.lastStarted, "(exec.srf without exec.dat)");
    image.write("exec.dat", "0,game.pex\r\n\r\n");
    image.start(srf);
    EXPECT_EQ(image.lastStarted, "game.pex");
    image.start("something else");
    EXPECT_EQ(image.lastStarted, "(image of 14 bytes)");
}

// Non-default limits, BIOS version, a file, the clock and lastStarted must all survive save() and
// load().
TEST(FlashImage, SaveAndLoadRoundTrip)
{
    QTemporaryDir dir;
    QString path = dir.path() + "/f.img";
    FlashImage image;
    image.sectors = 40;
    image.maxFiles = 7;
    image.biosMajor = 1;
    image.biosMinor = 18;
    image.write("a.pex", "abc");
    // The clock is set to the last minute of a year so the year and minute checked after loading
    // are not defaults.
    image.setClock({true, 2026, 12, 31, 23, 59, 0});
    image.lastStarted = "a.pex";
    ASSERT_TRUE(image.save(path));
    std::optional<FlashImage> back = FlashImage::load(path, nullptr);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->sectors, 40);
    EXPECT_EQ(back->maxFiles, 7);
    EXPECT_EQ(back->biosMinor, 18);
    EXPECT_EQ(back->files.size(), 1);
    EXPECT_EQ(back->files[0].data, "abc");
    EXPECT_EQ(back->clock.year, 2026);
    EXPECT_EQ(back->clock.minute, 59);
    EXPECT_EQ(back->lastStarted, "a.pex");
}

// The saved image is cut to 0 bytes, 5 bytes, half and one byte short. Each cut must fail to load
// with a non-empty error text.
TEST(FlashImage, DamagedImagesAreRefused)
{
    QTemporaryDir dir;
    QString path = dir.path() + "/f.img";
    FlashImage image;
    image.write("a.pex", QByteArray(5000, 'a'));
    ASSERT_TRUE(image.save(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    for (qsizetype cut : {qsizetype(0), qsizetype(5), bytes.size() / 2, bytes.size() - 1}) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes.left(cut));
        out.close();
        QString error;
        EXPECT_FALSE(FlashImage::load(path, &error)) << cut;
        EXPECT_FALSE(error.isEmpty());
    }
}

// Names write() would refuse are put in the file list directly. save() still writes them, but
// load() must refuse the whole image, including ".." and "a/b", a cut multibyte name, 30 bytes and
// the empty name.
TEST(FlashImage, ImageWithANameTheDeviceWouldRefuseIsDamaged)
{
    QTemporaryDir dir;
    for (const QByteArray& bad : {QByteArray(".."), QByteArray("a/b"), QByteArray("x\x81"), QByteArray(30, 'n'),
                                   QByteArray()}) {
        FlashImage image;
        image.files.append(FlashFile{"good.pex", "g"});
        image.files.append(FlashFile{bad, "b"});
        const QString path = dir.filePath("flash.img");
        ASSERT_TRUE(image.save(path));
        QString error;
        EXPECT_FALSE(FlashImage::load(path, &error)) << bad.toHex().constData();
        EXPECT_FALSE(error.isEmpty());
    }
}

// Four 4096-byte files fill four sectors exactly and a fifth overflows. Three one-byte files fill
// a three-entry directory and a fourth overflows. One 12288-byte file needs three sectors of two.
// save() writes every case, so only load() decides.
TEST(FlashImage, ImageHoldingMoreThanItsLimitsIsDamaged)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("flash.img");
    struct Case {
        const char* what;
        int sectors, maxFiles, files;
        qint64 bytes;
        bool loads;
    } cases[] = {
        {"full to the sector", 4, 96, 4, 4096, true},
        {"a sector too many", 4, 96, 5, 4096, false},
        {"full to the entry", 128, 3, 3, 1, true},
        {"an entry too many", 128, 3, 4, 1, false},
        {"one file bigger than the device", 2, 96, 1, 3 * 4096, false},
    };
    for (const Case& c : cases) {
        FlashImage image;
        image.sectors = c.sectors;
        image.maxFiles = c.maxFiles;
        for (int i = 0; i < c.files; ++i)
            image.files.append(FlashFile{"f" + QByteArray::number(i) + ".dat", QByteArray(c.bytes, 'x')});
        ASSERT_TRUE(image.save(path)) << c.what;
        EXPECT_EQ(FlashImage::load(path, nullptr).has_value(), c.loads) << c.what;
    }
}
