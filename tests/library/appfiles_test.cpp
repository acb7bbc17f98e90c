#include "common/cp932.h"
#include "common/search.h"
#include "library/appfiles.h"
#include "libraryfixture.h"

#include <QImageWriter>
#include <QPainter>

namespace {

using AppFiles = LibraryFixture;

int greyAt(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)); }

// Every pixel of the icon registered under key has this grey.
void expectPlainIcon(const QString& key, int grey)
{
    QImage icon = ImageList1.image(key);
    ASSERT_FALSE(icon.isNull()) << key.toStdString();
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
    EXPECT_EQ(getKey(at("A/a.mki")), key);
    EXPECT_EQ(getKey(at("A/a.pfs")), key);
    EXPECT_EQ(getKey(at("A/a.pex")), key);
    EXPECT_EQ(getKey(at("A/readme.txt")), "");
    text("A/nopex.pfs", "a.dat\r\nb.txt\r\n");
    EXPECT_EQ(getKey(at("A/nopex.pfs")), "");
}

TEST_F(AppFiles, InfoFileKeyMatchesTheImageReadAlone)
{
    text("GAME/GAME.MKI", "[FILES]\r\nPEX=game.pex\r\n");
    pex("GAME/game.pex", "G");
    EXPECT_EQ(getKey(at("GAME/GAME.MKI")), at("GAME/game"));
    EXPECT_TRUE(HasKey(SoftInfos, "") == false);
    ASSERT_TRUE(LoadPexSoft(at("GAME/game.pex")));
    EXPECT_TRUE(HasKey(SoftInfos, getKey(at("GAME/GAME.MKI"))));
    EXPECT_TRUE(HasKey(SoftInfos, at("game/GAME")));  // case does not count
    EXPECT_FALSE(HasKey(SoftInfos, at("GAME/gam")));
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
    for (const Case& c : cases) {
        text("L/list.pfs", c.lines);
        std::optional<QString> exe = PfsExecutableLine(ReadPfsLines(at("L/list.pfs")));
        EXPECT_EQ(exe.value_or(QString()), QString::fromLatin1(c.executable)) << c.lines.constData();
    }
}

TEST_F(AppFiles, PathsWrittenOnWindowsWork)
{
    text("W/game.mki", "[INSTALL]\r\nTITLE=T\r\nREADME=DOC\\Read.TXT\r\n[FILES]\r\nPEX=BIN\\Game.PEX\r\n");
    pex("W/bin/game.pex", "from disk");
    text("W/list.pfs", "bin\\GAME.pex\r\n");
    EXPECT_EQ(getKey(at("W/game.mki")), at("W/BIN/Game"));
    ASSERT_TRUE(LoadPfsSoft(at("W/list.pfs")));
    EXPECT_EQ(CurSoft->Title, "from disk");
    EXPECT_EQ(CurSoft->Key, at("W/bin/GAME"));
    SoftInfos.clear();
    ASSERT_TRUE(LoadInfoSoft(at("W/GAME.MKI")));  // the info file itself in another case
    EXPECT_EQ(CurSoft->Readme, at("W/DOC/Read.TXT"));
    expectPlainIcon(at("W/bin/game"), 0);  // the image's own black icon, found without case
}

TEST_F(AppFiles, InfoFileFields)
{
    text("I/app.mki", cp932::encode(QStringLiteral(
                          "[INSTALL]\r\nTITLE=テスト\r\nVERSION=1.02\r\nBIOS=1.18\r\nMESSAGE=a$nb$n$nc$Nd\r\n"
                          "README=readme.txt\r\n[FILES]\r\nPEX=app.pex\r\nN=1\r\n"
                          "[CREATOR]\r\nNAME=作者\r\nURL=http://example.com/\r\nEMAIL=a@example.com\r\nUPDATE=2001/1/1\r\n")));
    pex("I/app.pex", "other");
    ASSERT_TRUE(LoadInfoSoft(at("I/app.mki")));
    const softInfoCls* s = SoftInfos.find(at("I/app"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Title, QStringLiteral("テスト"));
    EXPECT_EQ(s->Version, "1.02");
    EXPECT_EQ(s->Bios, "1.18");
    EXPECT_EQ(s->Message, "a\r\nb\r\n\r\nc$Nd");
    EXPECT_EQ(s->Readme, at("I/readme.txt"));
    EXPECT_EQ(s->InstFile, at("I/app.mki"));
    EXPECT_EQ(s->Name, QStringLiteral("作者"));
    EXPECT_EQ(s->Url, "http://example.com/");
    EXPECT_EQ(s->Email, "a@example.com");
    EXPECT_EQ(s->Update, "2001/1/1");
}

TEST_F(AppFiles, InfoFileWithoutExecutableOrFileRegistersNothing)
{
    text("I/none.mki", "[INSTALL]\r\nTITLE=x\r\n");
    EXPECT_FALSE(LoadInfoSoft(at("I/none.mki")));
    EXPECT_FALSE(LoadInfoSoft(at("I/missing.mki")));
    EXPECT_EQ(SoftInfos.size(), 0);
    EXPECT_EQ(ImageList1.size(), 0);
}

TEST_F(AppFiles, InfoFileWithoutTitleStillGivesAnApp)
{
    text("I/t.mki", "[FILES]\r\nPEX=t.pex\r\n");
    ASSERT_TRUE(LoadInfoSoft(at("I/t.mki")));
    EXPECT_EQ(SoftInfos.find(at("I/t"))->Title, "");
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
    for (const Case& c : cases) {
        WriteFile(at("T/t.pex"), MakePex(PexFields{c.field, {}, 40}));
        NewCurSoft();
        ASSERT_TRUE(ReadPexTitle(at("T/t.pex")));
        EXPECT_EQ(CurSoft->Title, c.title);
        EXPECT_EQ(CurSoft->Key, at("T/t"));
    }
    NewCurSoft();
    CurSoft->Title = "kept";
    EXPECT_FALSE(ReadPexTitle(at("T/none.pex")));
    EXPECT_EQ(CurSoft->Title, "kept");
}

TEST_F(AppFiles, IconBlockDecodesFourGreys)
{
    QByteArray block = MakeIconBlock([](int x, int y) { return (x + 2 * y) % 4; });
    QImage icon = DecodeIconBlock(block);
    const int greys[4] = {255, 170, 85, 0};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(greyAt(icon, x, y), greys[(x + 2 * y) % 4]) << x << "," << y;
    // Bits 7-6 of the first byte are the top-left pixel.
    QByteArray one(256, '\0');
    one[0] = static_cast<char>(0xC0);
    QImage single = DecodeIconBlock(one);
    EXPECT_EQ(greyAt(single, 0, 0), 0);
    EXPECT_EQ(greyAt(single, 1, 0), 255);
    EXPECT_EQ(greyAt(DecodeIconBlock(QByteArray()), 5, 5), 255);
}

TEST_F(AppFiles, ImageWithoutIconUsesTheDefaultIcon)
{
    WriteFile(DefIconPath, MakeIconBlock([](int, int) { return 2; }));
    WriteFile(at("D/d.pex"), MakePex(PexFields{"D", {}, 0}));
    ASSERT_TRUE(LoadPexSoft(at("D/d.pex")));
    expectPlainIcon(at("D/d"), 85);
}

TEST_F(AppFiles, DefaultIconFoundWhateverItsCaseOnDisk)
{
    WriteFile(PieceDir + NativeSeparators("app/Menu2/p.pid"), MakeIconBlock([](int, int) { return 1; }));
    WriteFile(at("D/d.pex"), MakePex(PexFields{"D", {}, 0}));
    ASSERT_TRUE(LoadPexSoft(at("D/d.pex")));
    expectPlainIcon(at("D/d"), 170);
}

TEST_F(AppFiles, MissingImageOfAnInfoFileUsesXPid)
{
    WriteFile(AddSep(ProgramDir()) + "x.pid", MakeIconBlock([](int, int) { return 3; }));
    text("M/m.mki", "[FILES]\r\nPEX=m.pex\r\n");
    ASSERT_TRUE(LoadInfoSoft(at("M/m.mki")));
    expectPlainIcon(at("M/m"), 0);
}

TEST_F(AppFiles, MissingFallbackFilesGiveWhiteIcons)
{
    text("M/m.mki", "[FILES]\r\nPEX=m.pex\r\n");
    ASSERT_TRUE(LoadInfoSoft(at("M/m.mki")));
    expectPlainIcon(at("M/m"), 255);
    WriteFile(at("D/d.pex"), MakePex(PexFields{"D", {}, 0}));
    ASSERT_TRUE(LoadPexSoft(at("D/d.pex")));
    expectPlainIcon(at("D/d"), 255);
}

TEST_F(AppFiles, IconKeyPictureWinsOverTheImageIcon)
{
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
        ClearIniCache();
        SoftInfos.clear();
        NewCurSoft();
        ASSERT_TRUE(LoadInfoSoft(at("P/p.mki")));
        QImage icon = ImageList1.image(at("P/p"));
        ASSERT_EQ(icon.size(), QSize(32, 32)) << c.file;
        EXPECT_EQ(icon.pixel(0, 0), c.image.pixel(0, 0)) << c.file;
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
    ASSERT_TRUE(LoadInfoSoft(at("P/p.mki")));
    expectPlainIcon(at("P/p"), 85);
}

TEST_F(AppFiles, BrokenImagesReadMissingBytesAsZero)
{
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
        WriteFile(at("B/b.pex"), c.bytes);
        SoftInfos.clear();
        NewCurSoft();
        WriteFile(DefIconPath, QByteArray());  // an empty default icon file
        ASSERT_TRUE(LoadPexSoft(at("B/b.pex"))) << c.what;
        EXPECT_EQ(CurSoft->Title, c.title) << c.what;
        expectPlainIcon(at("B/b"), 255);
    }
}

TEST_F(AppFiles, BadListsAndInfoFilesNeverCrash)
{
    QByteArray junk;
    for (int i = 0; i < 4096; ++i)
        junk += static_cast<char>((i * 37) & 0xFF);
    text("J/junk.pfs", junk);
    text("J/empty.pfs", "");
    text("J/junk.mki", junk);
    LoadSoft(at("J/junk.pfs"));
    LoadSoft(at("J/empty.pfs"));
    LoadSoft(at("J/junk.mki"));
    LoadSoft(at("J/other.txt"));
    LoadSoft("Err");
    EXPECT_EQ(SoftInfos.size(), 0);
}

TEST_F(AppFiles, LoadSoftChoosesTheReaderByExtension)
{
    pex("S/s.pex", "S");
    text("S/s.Mki", "[INSTALL]\r\nTITLE=from info\r\n[FILES]\r\nPEX=s.pex\r\n");
    LoadSoft(at("S/s.Mki"));
    EXPECT_EQ(SoftInfos.find(at("S/s"))->Title, "from info");
}
