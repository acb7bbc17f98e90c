/*
 * Tests how AppReader reads the three app files, program images (.pex), info files (.mki) and
 * file-set lists (.pfs), into library records keyed by path without extension, and how each
 * record's icon is chosen. Icons come first from a picture the info file names, then from the
 * image's own icon block. The fallbacks are the default icon for an image without one, x.pid for
 * an info file whose image is missing, and white when a fallback file is missing too. Reader
 * results pass through the fixture's keep before the library is checked.
 */
#include "common/cp932.h"
#include "common/search.h"
#include "library/appfiles.h"
#include "library/appreader.h"
#include "support/libraryfixture.h"

#include <QImageWriter>

#include <sys/stat.h>
#include <QPainter>

namespace {

using AppFiles = LibraryFixture;

// qGray gives a 0–255 grey value from the pixel's colour.
int greyAt(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)); }

// Every pixel of the icon has this grey.
void expectPlainIcon(const QImage& icon, int grey)
{
    // ASSERT inside this helper stops only the helper; callers carry on after a failure.
    ASSERT_FALSE(icon.isNull());
    ASSERT_EQ(icon.size(), QSize(32, 32));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(greyAt(icon, x, y), grey) << "at " << x << "," << y;
}

}  // namespace

TEST_F(AppFiles, OneKeyWhicheverFileIsRead)
{
    text("A/a.mki", "[FILES]\r\nPEX=a.pex\r\n");
    text("A/a.pfs", "a.pex\r\na.dat\r\n");
    pex("A/a.pex", "A");
    const QString key = at("A/a");
    EXPECT_EQ(AppReader::appKeyOf(at("A/a.mki")), key);
    EXPECT_EQ(AppReader::appKeyOf(at("A/a.pfs")), key);
    EXPECT_EQ(AppReader::appKeyOf(at("A/a.pex")), key);
    // A readme is no app file, so it gets no key.
    EXPECT_EQ(AppReader::appKeyOf(at("A/readme.txt")), "");
    text("A/nopex.pfs", "a.dat\r\nb.txt\r\n");
    // A list without an executable line gives no key.
    EXPECT_EQ(AppReader::appKeyOf(at("A/nopex.pfs")), "");
}

TEST_F(AppFiles, InfoFileKeyMatchesTheImageReadAlone)
{
    text("GAME/GAME.MKI", "[FILES]\r\nPEX=game.pex\r\n");
    pex("GAME/game.pex", "G");
    EXPECT_EQ(AppReader::appKeyOf(at("GAME/GAME.MKI")), at("GAME/game"));
    // No record ever sits under the empty key.
    EXPECT_TRUE(library.contains("") == false);
    ASSERT_TRUE(keep(reader().readProgramImage(at("GAME/game.pex"))));
    EXPECT_TRUE(library.contains(AppReader::appKeyOf(at("GAME/GAME.MKI"))));
    EXPECT_TRUE(library.contains(at("game/GAME")));  // case does not count
    // A shorter prefix of the key does not match.
    EXPECT_FALSE(library.contains(at("GAME/gam")));
}

TEST_F(AppFiles, FileSetListTakesTheLastExecutableLine)
{
    struct Case {
        QByteArray lines;
        const char* executable;  // empty: none
    } cases[] = {
        {"MAIN.PEX\r\ndata.dat\r\nsub.pex\r\n", "sub.pex"},
        {"data.dat\r\npex\r\n", "pex"},
        {"a.PeX\nb.dat\n", "a.PeX"},
        {"a.pexx\r\nb.ex\r\n", ""},
        {"", ""},
        {"one.pex\rtwo.dat\r", "one.pex"},
    };
    // The rows show the rules: the last executable wins (sub.pex over MAIN.PEX), a bare pex
    // counts, a.pexx does not, and a lone CR also ends a line.
    for (const Case& c : cases) {
        text("L/list.pfs", c.lines);
        std::optional<QString> exe = fileSetExecutableLine(readFileSetLines(at("L/list.pfs")));
        EXPECT_EQ(exe.value_or(QString()), QString::fromLatin1(c.executable)) << c.lines.constData();
    }
}

TEST_F(AppFiles, FileSetLinesAreTheNonBlankLinesWhole)
{
    struct Case {
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"a.pex\r\nb.dat", {"a.pex", "b.dat"}},
        {"a.pex\r\r\n\n b.dat \r\n\t\r\n", {"a.pex", " b.dat "}},  // blanks around a name stay
        {"\n\r\n\r", {}},
        {"\x83\x5c\x83\x74\x83\x67.pex\rx\n", {QStringLiteral("ソフト.pex"), "x"}},  // a trail byte 0x5C is no break
    };
    for (const Case& c : cases) {
        text("L/lines.pfs", c.bytes);
        // The hex of the bytes identifies the failing row.
        EXPECT_EQ(readFileSetLines(at("L/lines.pfs")), c.lines) << c.bytes.toHex().constData();
    }
}

TEST_F(AppFiles, PathsWrittenOnWindowsWork)
{
    text("W/game.mki", "[INSTALL]\r\nTITLE=T\r\nREADME=DOC\\Read.TXT\r\n[FILES]\r\nPEX=BIN\\Game.PEX\r\n");
    pex("W/bin/game.pex", "from disk");
    text("W/list.pfs", "bin\\GAME.pex\r\n");
    // The key follows the PEX line as written, BIN\Game with the backslash turned into a
    // separator, not the case on disk.
    EXPECT_EQ(AppReader::appKeyOf(at("W/game.mki")), at("W/BIN/Game"));
    ASSERT_TRUE(keep(reader().readFileSetList(at("W/list.pfs"))));
    // The image was found despite the case difference, and its title was read from it.
    EXPECT_EQ(last->title, "from disk");
    EXPECT_EQ(last->key, at("W/bin/GAME"));
    // Clearing lets the info file's record be checked on its own.
    library.clear();
    ASSERT_TRUE(keep(reader().readInfoFile(at("W/GAME.MKI"))));  // the info file itself in another case
    EXPECT_EQ(last->info().readme, at("W/DOC/Read.TXT"));
    expectPlainIcon(library.icon(at("W/bin/game")), 0);  // the image's own black icon, found without case
}

TEST_F(AppFiles, InfoFileFields)
{
    text("I/app.mki", cp932::encode(QStringLiteral(
                          "[INSTALL]\r\nTITLE=テスト\r\nVERSION=1.02\r\nBIOS=1.18\r\nMESSAGE=a$nb$n$nc$Nd\r\n"
                          "README=readme.txt\r\n[FILES]\r\nPEX=app.pex\r\nN=1\r\n"
                          "[CREATOR]\r\nNAME=作者\r\nURL=http://example.com/\r\nEMAIL=a@example.com\r\nUPDATE=2001/1/1\r\n")));
    pex("I/app.pex", "other");
    ASSERT_TRUE(keep(reader().readInfoFile(at("I/app.mki"))));
    const AppRecord* s = library.find(at("I/app"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->title, QStringLiteral("テスト"));
    EXPECT_EQ(s->info().version, "1.02");
    EXPECT_EQ(s->info().bios, "1.18");
    // Each $n becomes CRLF, so a$nb$n$nc gives a, b, a blank line, then c; the capital $N is left
    // as it is.
    EXPECT_EQ(s->info().comment, "a\r\nb\r\n\r\nc$Nd");
    EXPECT_EQ(s->info().readme, at("I/readme.txt"));
    // installFile records which info file the record came from.
    EXPECT_EQ(s->installFile, at("I/app.mki"));
    EXPECT_EQ(s->info().author, QStringLiteral("作者"));
    EXPECT_EQ(s->info().url, "http://example.com/");
    EXPECT_EQ(s->info().email, "a@example.com");
    EXPECT_EQ(s->info().updated, "2001/1/1");
}

TEST_F(AppFiles, InfoFileWithoutExecutableOrFileRegistersNothing)
{
    text("I/none.mki", "[INSTALL]\r\nTITLE=x\r\n");
    EXPECT_FALSE(keep(reader().readInfoFile(at("I/none.mki"))));
    // A missing info file also gives no record, and the library stays empty.
    EXPECT_FALSE(keep(reader().readInfoFile(at("I/missing.mki"))));
    EXPECT_EQ(library.size(), 0);
}

TEST_F(AppFiles, InfoFileWithoutTitleStillGivesAnApp)
{
    text("I/t.mki", "[FILES]\r\nPEX=t.pex\r\n");
    ASSERT_TRUE(keep(reader().readInfoFile(at("I/t.mki"))));
    // An info file without TITLE still gives a record, with an empty title.
    EXPECT_EQ(library.find(at("I/t"))->title, "");
}

TEST_F(AppFiles, TitleField)
{
    struct Case {
        QByteArray field;
        QString title;
    } cases[] = {
        {"ABCDEFGHIJKLMNOPQRSTUVWX", "ABCDEFGHIJKLMNOPQRSTUVWX"},  // 24 bytes, no NUL
        {QByteArray("\0ABC", 4), ""},
        {QByteArray("AB\0CD", 5), "AB"},
        {cp932::encode(QStringLiteral("ゲーム")), QStringLiteral("ゲーム")},
    };
    // The title is read up to the first NUL, or across the whole field when it has none. A leading
    // NUL gives an empty title, and CP932 bytes decode to Japanese.
    for (const Case& c : cases) {
        writeFile(at("T/t.pex"), makePex(PexFields{c.field, {}, 40}));
        std::optional<ImageTitle> read = AppReader::readImageTitle(at("T/t.pex"));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->title, c.title);
        EXPECT_EQ(read->key, at("T/t"));
    }
    // A missing image gives no title at all.
    EXPECT_FALSE(AppReader::readImageTitle(at("T/none.pex")));
}

TEST_F(AppFiles, IconBlockDecodesFourGreys)
{
    QByteArray block = makeIconBlock([](int x, int y) { return (x + 2 * y) % 4; });
    QImage icon = decodeIconBlock(block);
    // Pixel values 0 to 3 run from white to black.
    const int greys[4] = {255, 170, 85, 0};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(greyAt(icon, x, y), greys[(x + 2 * y) % 4]) << x << "," << y;
    // Bits 7-6 of the first byte are the top-left pixel.
    QByteArray one(256, '\0');
    // 0xC0 sets bits 7-6 to 3, so pixel (0,0) is black, while (1,0) reads 0 and stays white.
    one[0] = static_cast<char>(0xC0);
    QImage single = decodeIconBlock(one);
    EXPECT_EQ(greyAt(single, 0, 0), 0);
    EXPECT_EQ(greyAt(single, 1, 0), 255);
    // An empty block decodes as all white.
    EXPECT_EQ(greyAt(decodeIconBlock(QByteArray()), 5, 5), 255);
}

TEST_F(AppFiles, ImageWithoutIconUsesTheDefaultIcon)
{
    // A default icon of all value 2 shows up as grey 85 on the image without an icon.
    writeFile(settings.defaultIconPath, makeIconBlock([](int, int) { return 2; }));
    writeFile(at("D/d.pex"), makePex(PexFields{"D", {}, 0}));
    ASSERT_TRUE(keep(reader().readProgramImage(at("D/d.pex"))));
    expectPlainIcon(library.icon(at("D/d")), 85);
}

TEST_F(AppFiles, DefaultIconFoundWhateverItsCaseOnDisk)
{
    // The default icon is written in a case that differs from the settings path, yet is still
    // found.
    writeFile(settings.pieceDir + nativeSeparators("app/Menu2/p.pid"), makeIconBlock([](int, int) { return 1; }));
    writeFile(at("D/d.pex"), makePex(PexFields{"D", {}, 0}));
    ASSERT_TRUE(keep(reader().readProgramImage(at("D/d.pex"))));
    expectPlainIcon(library.icon(at("D/d")), 170);
}

TEST_F(AppFiles, MissingImageOfAnInfoFileUsesXPid)
{
    // x.pid sits beside the executable; value 3 makes it black.
    writeFile(withTrailingSeparator(executableDir()) + "x.pid", makeIconBlock([](int, int) { return 3; }));
    text("M/m.mki", "[FILES]\r\nPEX=m.pex\r\n");
    ASSERT_TRUE(keep(reader().readInfoFile(at("M/m.mki"))));
    expectPlainIcon(library.icon(at("M/m")), 0);
}

TEST_F(AppFiles, MissingFallbackFilesGiveWhiteIcons)
{
    text("M/m.mki", "[FILES]\r\nPEX=m.pex\r\n");
    ASSERT_TRUE(keep(reader().readInfoFile(at("M/m.mki"))));
    // Neither fallback file exists here, so both icons come out white.
    expectPlainIcon(library.icon(at("M/m")), 255);
    writeFile(at("D/d.pex"), makePex(PexFields{"D", {}, 0}));
    ASSERT_TRUE(keep(reader().readProgramImage(at("D/d.pex"))));
    expectPlainIcon(library.icon(at("D/d")), 255);
}

TEST_F(AppFiles, IconKeyPictureWinsOverTheImageIcon)
{
    // The image carries its own icon; each picture below must win over it.
    pex("P/p.pex", "P", 3);
    QImage big(40, 40, QImage::Format_RGB32);
    big.fill(Qt::red);
    big.setPixel(31, 31, qRgb(0, 0, 255));
    QImage small(10, 10, QImage::Format_RGB32);
    small.fill(Qt::green);
    struct Case {
        const char* file;
        const char* format;
        QImage image;
    } cases[] = {{"big.bmp", "bmp", big}, {"small.png", "png", small}, {"icon.ico", "ico", small}};
    for (const Case& c : cases) {
        ASSERT_TRUE(c.image.save(at(QString("P/") + c.file), c.format)) << c.file;
        text("P/p.mki", QByteArray("[INSTALL]\r\nICON=") + c.file + "\r\n[FILES]\r\nPEX=p.pex\r\n");
        // The info file is rewritten at the same path each round, so the cache is cleared to read
        // it again.
        clearIniCache();
        library.clear();
        ASSERT_TRUE(keep(reader().readInfoFile(at("P/p.mki"))));
        QImage icon = library.icon(at("P/p"));
        ASSERT_EQ(icon.size(), QSize(32, 32)) << c.file;
        EXPECT_EQ(icon.pixel(0, 0), c.image.pixel(0, 0)) << c.file;
        // The 40 x 40 picture has blue at (31,31), which shows it is cut to its top-left 32 x 32,
        // not scaled; smaller pictures are padded with white.
        if (c.image.width() > 32)
            EXPECT_EQ(icon.pixel(31, 31), qRgb(0, 0, 255)) << c.file;  // cut at its top-left 32 x 32
        else
            EXPECT_EQ(icon.pixel(20, 20), qRgb(255, 255, 255)) << c.file;  // the rest is white
    }
}

TEST_F(AppFiles, UnreadableIconPictureFallsBackToTheImageIcon)
{
    pex("P/p.pex", "P", 2);
    text("P/junk.bmp", "not a picture");
    text("P/p.mki", "[INSTALL]\r\nICON=junk.bmp\r\n[FILES]\r\nPEX=p.pex\r\n");
    ASSERT_TRUE(keep(reader().readInfoFile(at("P/p.mki"))));
    // A picture that cannot be read falls back to the image's own icon.
    expectPlainIcon(library.icon(at("P/p")), 85);
}

TEST_F(AppFiles, BrokenImagesReadMissingBytesAsZero)
{
    // Builds an image of 'A' bytes with the title offset at bytes 4-5 and the icon offset at 6-7,
    // both little-endian.
    auto withOffsets = [](int titleOffset, int iconOffset, int size) {
        QByteArray bytes(size, 'A');
        bytes[4] = static_cast<char>(titleOffset & 0xFF);
        bytes[5] = static_cast<char>(titleOffset >> 8);
        bytes[6] = static_cast<char>(iconOffset & 0xFF);
        bytes[7] = static_cast<char>(iconOffset >> 8);
        return bytes;
    };
    struct Case {
        const char* what;
        QByteArray bytes;
        QString title;
    } cases[] = {
        {"shorter than its header", QByteArray("\x01\x02\x03", 3), QString::fromLatin1("\x01\x02\x03")},
        {"empty", QByteArray(), ""},
        {"offsets past the end", withOffsets(0x100, 0x200, 16), ""},
        {"offsets at or above 0x8000", withOffsets(0x8000, 0xFFFF, 16), ""},
        {"title cut by the end", withOffsets(12, 0x200, 14), "AA"},
    };
    for (const Case& c : cases) {
        writeFile(at("B/b.pex"), c.bytes);
        library.clear();
        // With the default icon file empty, every broken image gets a white icon.
        writeFile(settings.defaultIconPath, QByteArray());  // an empty default icon file
        ASSERT_TRUE(keep(reader().readProgramImage(at("B/b.pex")))) << c.what;
        EXPECT_EQ(last->title, c.title) << c.what;
        expectPlainIcon(library.icon(at("B/b")), 255);
    }
}

TEST_F(AppFiles, BadListsAndInfoFilesNeverCrash)
{
    QByteArray junk;
    // Since 37 is odd, each run of 256 bytes holds every byte value once.
    for (int i = 0; i < 4096; ++i)
        junk += static_cast<char>((i * 37) & 0xFF);
    text("J/junk.pfs", junk);
    text("J/empty.pfs", "");
    text("J/junk.mki", junk);
    keep(reader().read(at("J/junk.pfs")));
    keep(reader().read(at("J/empty.pfs")));
    keep(reader().read(at("J/junk.mki")));
    keep(reader().read(at("J/other.txt")));
    // Err has no extension and no folder.
    keep(reader().read("Err"));
    EXPECT_EQ(library.size(), 0);
}

TEST_F(AppFiles, ReadChoosesTheReaderByExtension)
{
    pex("S/s.pex", "S");
    text("S/s.Mki", "[INSTALL]\r\nTITLE=from info\r\n[FILES]\r\nPEX=s.pex\r\n");
    // The .Mki extension, despite its mixed case, picks the info reader, so the title comes from
    // the info file, not the image.
    keep(reader().read(at("S/s.Mki")));
    EXPECT_EQ(library.find(at("S/s"))->title, "from info");
}

TEST_F(AppFiles, PipesAndFoldersNamedByAppFilesAreMissing)
{
    QDir().mkpath(at("N/folder.pex"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(at("N/pipe.pex")).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(at("N/pipe.bmp")).constData(), 0600), 0);
    pex("N/real.pex", "real", 2);
    text("N/folder.pfs", "folder.pex\r\n");
    text("N/pipe.pfs", "pipe.pex\r\n");
    // Folders and pipes named by app files count as missing, as the four falsy results show.
    EXPECT_FALSE(reader().readFileSetList(at("N/folder.pfs")));
    EXPECT_FALSE(reader().readFileSetList(at("N/pipe.pfs")));
    EXPECT_FALSE(reader().readProgramImage(at("N/pipe.pex")));
    EXPECT_FALSE(AppReader::readImageTitle(at("N/folder.pex")));
    // An info file naming a pipe gets the missing-image icon; a pipe as its picture falls back to the image's icon.
    writeFile(withTrailingSeparator(executableDir()) + "x.pid", makeIconBlock([](int, int) { return 3; }));
    text("N/a.mki", "[INSTALL]\r\nTITLE=a\r\n[FILES]\r\nPEX=pipe.pex\r\n");
    ASSERT_TRUE(keep(reader().readInfoFile(at("N/a.mki"))));
    // A pipe as the image leaves the black x.pid icon.
    expectPlainIcon(last->icon.image(), 0);
    text("N/b.mki", "[INSTALL]\r\nICON=pipe.bmp\r\n[FILES]\r\nPEX=real.pex\r\n");
    ASSERT_TRUE(keep(reader().readInfoFile(at("N/b.mki"))));
    // A pipe as the picture leaves the image's own grey-85 icon.
    expectPlainIcon(last->icon.image(), 85);
    // Reading a pipe yields zero bytes for the range asked, as for missing bytes, without waiting
    // for a writer.
    EXPECT_EQ(readFileBytes(at("N/pipe.pex"), 0, 4), QByteArray(4, '\0'));
    EXPECT_TRUE(readFileSetLines(at("N/pipe.pex")).isEmpty());
}
