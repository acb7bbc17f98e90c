/*
 * Tests listing and unpacking of LZH and ZIP archives through `archives::`. The tests cover every
 * LZH header level and method, executable stubs in front of an archive, CP932 names, hostile paths
 * and links, size and count limits, damaged data and non-archives, plus the name-cleaning helpers.
 * The fixture builds a temporary root with `src/game`, `out/app` and `out/beside`, and `SetUp`
 * writes a patterned 3000-byte `game.pex` and a CRLF readme there. Tests pack from `src`, unpack
 * into `out/app`, and use `outside()` to catch any write that escapes it. A test that unpacks
 * several times empties and recreates `app` first, so files left by an earlier case cannot make a
 * later one pass.
 */
#include "common/archive.h"
#include "support/archivetools.h"
#include "zipwriter.h"
#include "support/testfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// An archive's source files, the archives, and a place to unpack to, side by
// side in one folder: what lands beside the unpack folder is outside it.
class Archives : public ::testing::Test {
protected:
    // Because the checks are `ASSERT_`s, a failed temp dir ends the test here. The `pex` bytes
    // follow (i*131 + i/7) & 0xFF: for example, i=1 gives 131 and i=7 gives 918 & 255 = 150. So
    // the file is not one repeated byte, and every packing method must really round-trip it. The
    // readme keeps "\r\n" so that the exact-byte compares later catch any line-ending change.
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        QDir(root.path()).mkpath("src/game");
        QDir(root.path()).mkpath("out/app");
        QDir(root.path()).mkpath("out/beside");
        pex = QByteArray(3000, '\0');
        for (int i = 0; i < pex.size(); ++i)
            pex[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
        writeBytes(src("game/game.pex"), pex);
        writeBytes(src("game/readme.txt"), "read me\r\n");
    }
    // With the default empty `rel`, these helpers return a folder path ending in "/".
    QString src(const QString& rel = {}) const { return root.path() + "/src/" + rel; }
    QString arc(const QString& name) const { return root.path() + "/" + name; }
    // `unpack` chops the trailing "/" off `app()`, and `outside()` uses it as a prefix, so only
    // paths truly under `out/app/` match, not a sibling such as `out/appx`.
    QString app(const QString& rel = {}) const { return root.path() + "/out/app/" + rel; }
    // Every file and folder under out/ but the unpack folder itself and what is in it.
    QStringList outside() const
    {
        QStringList found;
        // Hidden and system entries are included and subfolders are walked, so no stray file under
        // `out/` goes unseen.
        QDirIterator it(root.path() + "/out", QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The `app` and `beside` folders themselves are skipped because `SetUp` makes them.
            // Any file placed inside `beside` is still reported.
            if (!path.startsWith(app()) && path != root.path() + "/out/app" && path != root.path() + "/out/beside")
                found << path;
        }
        return found;
    }
    // Default-constructed limits are the ones the bomb test shows accept a 2 MiB entry.
    UnpackResult unpack(const QString& archive, ArchiveFormat format, UnpackLimits limits = {})
    {
        return archives::unpackInto(archive, format, app().chopped(1), limits);
    }

    // Each test gets a fresh root, and everything in it lives only for that test.
    QTemporaryDir root;
    QByteArray pex;
};

// Only file entries are kept, in listing order, so directory entries (as in a ZIP packed from the
// `game` folder) never show in the compared names.
QStringList namesOf(const ArchiveListing& listing)
{
    QStringList names;
    for (const ArchiveEntry& e : listing.entries)
        if (e.isFile)
            names << e.name;
    return names;
}

}  // namespace

TEST_F(Archives, ThisBuildReadsBothFormats)
{
    EXPECT_TRUE(archives::readsFormat(ArchiveFormat::Lzh));
    EXPECT_TRUE(archives::readsFormat(ArchiveFormat::Zip));
}

// There are 3 header levels times 4 methods, which makes 12 archives named like "g15.lzh" for
// level 1, method 5. Each one must list both files, match "*.PEX" against "game/game.pex"
// regardless of case, and unpack to identical bytes.
TEST_F(Archives, LzhOfEveryLevelAndMethodUnpacksWhole)
{
    for (int level : {0, 1, 2}) {
        for (const char* method : {"z", "5", "6", "7"}) {
            const QString name = QStringLiteral("g%1%2.lzh").arg(level).arg(method);
            ASSERT_TRUE(makeLzh(src(), arc(name), {"game/game.pex", "game/readme.txt"}, level, method)) << name.toStdString();
            std::optional<ArchiveListing> listing = archives::list(arc(name), ArchiveFormat::Lzh);
            ASSERT_TRUE(listing) << name.toStdString();
            EXPECT_EQ(namesOf(*listing), (QStringList{"game/game.pex", "game/readme.txt"})) << name.toStdString();
            EXPECT_EQ(archives::findFirst(*listing, "*.PEX"), "game/game.pex");
            // This clears the previous combination's output, so each check reads only files this
            // archive wrote.
            QDir(app()).removeRecursively();
            QDir().mkpath(app());
            UnpackResult result = unpack(arc(name), ArchiveFormat::Lzh);
            EXPECT_TRUE(result.ok()) << name.toStdString() << " " << result.detail.toStdString();
            EXPECT_EQ(readBytes(app("game/game.pex")), pex) << name.toStdString();
            EXPECT_EQ(readBytes(app("game/readme.txt")), "read me\r\n") << name.toStdString();
        }
    }
}

// The ZIP is packed from the whole `game` folder. Opening it as LZH must fail, so the caller's
// chosen format is what gets used.
TEST_F(Archives, ZipUnpacksWholeAndIsNoLzh)
{
    ASSERT_TRUE(makeZip(src(), arc("g.zip"), {"game"}));
    std::optional<ArchiveListing> listing = archives::list(arc("g.zip"), ArchiveFormat::Zip);
    ASSERT_TRUE(listing);
    EXPECT_TRUE(archives::findFirst(*listing, "*.pex"));
    EXPECT_FALSE(archives::findFirst(*listing, "*.MKI"));
    EXPECT_FALSE(archives::list(arc("g.zip"), ArchiveFormat::Lzh));
    ASSERT_TRUE(unpack(arc("g.zip"), ArchiveFormat::Zip).ok());
    EXPECT_EQ(readBytes(app("game/game.pex")), pex);
}

// Each executable is an "MZ" stub followed by the unchanged archive bytes. The archive must be
// found after a stub of about 3 KB, one of about 200 KiB, and one holding method-id text that is
// not a real header.
TEST_F(Archives, SelfExtractingArchivesBehindAnyStub)
{
    ASSERT_TRUE(makeLzh(src(), arc("g.lzh"), {"game/game.pex"}));
    ASSERT_TRUE(makeZip(src(), arc("g.zip"), {"game/game.pex"}));
    QByteArray bigStub = "MZ" + QByteArray(200 * 1024, '\x90');
    // The "-lh5-" strings here come before any real header, so a reader that trusted the first
    // such match would be misled. The real archive starts only after the 'x' run.
    QByteArray strayStub = "MZ" + QByteArray(1000, '\x90') + "--lh5-" + QByteArray(30, '\0') + "-lh5-" + QByteArray(500, 'x');
    struct Case {
        const char* name;
        QByteArray stub;
        const char* archive;
        ArchiveFormat format;
    } cases[] = {
        {"small.exe", "MZ" + QByteArray(3000, '\x90'), "g.lzh", ArchiveFormat::Lzh},
        {"big.exe", bigStub, "g.lzh", ArchiveFormat::Lzh},
        {"stray.exe", strayStub, "g.lzh", ArchiveFormat::Lzh},
        {"zip.exe", bigStub, "g.zip", ArchiveFormat::Zip},
    };
    for (const Case& c : cases) {
        // The executable is the stub bytes plus the archive bytes, concatenated.
        writeBytes(arc(c.name), c.stub + readBytes(arc(c.archive)));
        std::optional<ArchiveListing> listing = archives::list(arc(c.name), c.format);
        ASSERT_TRUE(listing) << c.name;
        EXPECT_EQ(namesOf(*listing), QStringList{"game/game.pex"}) << c.name;
        QDir(app()).removeRecursively();
        QDir().mkpath(app());
        EXPECT_TRUE(unpack(arc(c.name), c.format).ok()) << c.name;
        EXPECT_EQ(readBytes(app("game/game.pex")), pex) << c.name;
    }
    // A stub with no archive behind it must list as neither format.
    writeBytes(arc("none.exe"), "MZ" + QByteArray(5000, '\x90'));
    EXPECT_FALSE(archives::list(arc("none.exe"), ArchiveFormat::Lzh));
    EXPECT_FALSE(archives::list(arc("none.exe"), ArchiveFormat::Zip));
}

TEST_F(Archives, Cp932NamesArriveAsUtf8)
{
    // "ソ" is 0x83 0x5C and "表" 0x95 0x5C: their trail byte is a backslash.
    const QByteArray so = "\x83\x5c", hyo = "\x95\x5c";
    // ZIP names use "/" and LZH names use "\", so in both archives the 0x5C trail byte sits right
    // next to real separators.
    ASSERT_TRUE(makePyZip(arc("jp.zip"), {{"dir/" + so + ".pex", "z"}, {hyo + "/x.txt", "t"}}));
    ASSERT_TRUE(makeRawLzh(arc("jp.lzh"), {{"dir\\" + so + ".pex", "l"}, {hyo + "\\x.txt", "t"}}));
    for (auto [archive, format] : {std::pair{arc("jp.zip"), ArchiveFormat::Zip}, std::pair{arc("jp.lzh"), ArchiveFormat::Lzh}}) {
        std::optional<ArchiveListing> listing = archives::list(archive, format);
        ASSERT_TRUE(listing) << archive.toStdString();
        // Exactly two names are expected, in UTF-8. If the trail byte were taken as a separator,
        // the names would split into extra folders.
        EXPECT_EQ(namesOf(*listing), (QStringList{QStringLiteral("dir/ソ.pex"), QStringLiteral("表/x.txt")}));
        QDir(app()).removeRecursively();
        QDir().mkpath(app());
        ASSERT_TRUE(unpack(archive, format).ok()) << archive.toStdString();
        EXPECT_TRUE(QFile::exists(app(QStringLiteral("dir/ソ.pex"))));
        EXPECT_TRUE(QFile::exists(app(QStringLiteral("表/x.txt"))));
    }
}

// Each archive tries to write outside `out/app` in its own way. Both the exact refusal reason and
// the absence of any escaped file are checked.
TEST_F(Archives, HostileEntriesWriteNothingOutside)
{
    ASSERT_TRUE(makePyZip(arc("dotdot.zip"), {{"ok.pex", "o"}, {"../beside/evil.txt", "e"}}));
    ASSERT_TRUE(makePyZip(arc("absolute.zip"), {{(root.path() + "/out/beside/abs.txt").toUtf8(), "a"}}));
    // The `true` marks "link" as a link entry pointing at `beside`. The next entry would then be
    // written through that link.
    ASSERT_TRUE(makePyZip(arc("link.zip"), {{"link", (root.path() + "/out/beside").toUtf8(), true}, {"link/evil.txt", "e"}}));
    ASSERT_TRUE(makeRawLzh(arc("dotdot.lzh"), {{"ok.pex", "o"}, {"..\\beside\\evil.txt", "e"}}));
    ASSERT_TRUE(makeRawLzh(arc("drive.lzh"), {{"C:\\evil.txt", "e"}}));
    struct Case {
        const char* archive;
        ArchiveFormat format;
        UnpackError error;
    } cases[] = {
        {"dotdot.zip", ArchiveFormat::Zip, UnpackError::UnsafeName},
        {"absolute.zip", ArchiveFormat::Zip, UnpackError::UnsafeName},
        {"link.zip", ArchiveFormat::Zip, UnpackError::LinkOrSpecial},
        {"dotdot.lzh", ArchiveFormat::Lzh, UnpackError::UnsafeName},
        {"drive.lzh", ArchiveFormat::Lzh, UnpackError::UnsafeName},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(unpack(arc(c.archive), c.format).error, c.error) << c.archive;
        EXPECT_TRUE(outside().isEmpty()) << c.archive << ": " << outside().join(' ').toStdString();
        EXPECT_FALSE(QFile::exists(root.path() + "/out/beside/evil.txt")) << c.archive;
    }
}

// The limits read as {entries, bytes}. For example, 50 entries against a limit of 40 gives
// `TooManyEntries`, and 2 MiB of zeros against a 1 MiB limit gives `TooLarge`.
TEST_F(Archives, BombsAreRefused)
{
    QList<ZipEntry> many;
    for (int i = 0; i < 50; ++i)
        many.append({QByteArray("f") + QByteArray::number(i), "x"});
    ASSERT_TRUE(makePyZip(arc("many.zip"), many));
    ASSERT_TRUE(makePyZip(arc("big.zip"), {{"zeros.bin", QByteArray(2 * 1024 * 1024, '\0')}}));
    EXPECT_EQ(unpack(arc("many.zip"), ArchiveFormat::Zip, {40, 1 << 20}).error, UnpackError::TooManyEntries);
    EXPECT_EQ(unpack(arc("big.zip"), ArchiveFormat::Zip, {100, 1 << 20}).error, UnpackError::TooLarge);
    // Whatever was written before the refusal stays within the byte limit.
    EXPECT_LE(QFileInfo(app("zeros.bin")).size(), 1 << 20);
    EXPECT_TRUE(unpack(arc("big.zip"), ArchiveFormat::Zip).ok());  // the default limits take it

    // A header that says 10 bytes where 2 MiB come out: the bytes written count, not the header.
    QByteArray lying = readBytes(arc("big.zip"));
    // Offset 22 in each local header and offset 24 in each central record hold the uncompressed
    // size. Both are overwritten with little-endian 10, and the explicit length 4 keeps the three
    // zero bytes.
    for (qsizetype at = lying.indexOf("PK\x03\x04"); at >= 0; at = lying.indexOf("PK\x03\x04", at + 1))
        lying.replace(at + 22, 4, QByteArray("\x0a\0\0\0", 4));
    for (qsizetype at = lying.indexOf("PK\x01\x02"); at >= 0; at = lying.indexOf("PK\x01\x02", at + 1))
        lying.replace(at + 24, 4, QByteArray("\x0a\0\0\0", 4));
    writeBytes(arc("lying.zip"), lying);
    QDir(app()).removeRecursively();
    QDir().mkpath(app());
    // Even with both headers claiming 10 bytes, the unpack must fail and stop writing at 1 MiB.
    EXPECT_FALSE(unpack(arc("lying.zip"), ArchiveFormat::Zip, {100, 1 << 20}).ok());
    EXPECT_LE(QFileInfo(app("zeros.bin")).size(), 1 << 20);
}

// Both LZH cases must report `Damaged` specifically. For ZIP, only failure is required.
TEST_F(Archives, DamagedArchivesFail)
{
    ASSERT_TRUE(makeRawLzh(arc("crc.lzh"), {{"a.pex", QByteArray(500, 'a')}, {"b.txt", "b"}}, {}, "a.pex"));
    ASSERT_TRUE(makeRawLzh(arc("cut.lzh"), {{"a.pex", QByteArray(500, 'a')}, {"b.txt", "b"}}, {}, {}, 300));
    ASSERT_TRUE(makeZip(src(), arc("g.zip"), {"game"}));
    QByteArray zip = readBytes(arc("g.zip"));
    // Keeping the first half drops the end of the file, where the ZIP's central directory and end
    // record are.
    writeBytes(arc("cut.zip"), zip.left(zip.size() / 2));
    QByteArray flipped = zip;
    const qsizetype inData = zip.indexOf("game/game.pex") + 300;  // past the local header, into the packed bytes
    // XOR with 0x55 flips four bits of a single packed byte.
    flipped[inData] = static_cast<char>(flipped[inData] ^ 0x55);
    writeBytes(arc("crc.zip"), flipped);
    EXPECT_EQ(unpack(arc("crc.lzh"), ArchiveFormat::Lzh).error, UnpackError::Damaged);
    EXPECT_EQ(unpack(arc("cut.lzh"), ArchiveFormat::Lzh).error, UnpackError::Damaged);
    EXPECT_FALSE(unpack(arc("crc.zip"), ArchiveFormat::Zip).ok());
    EXPECT_FALSE(unpack(arc("cut.zip"), ArchiveFormat::Zip).ok());
    // No partial output from the damaged archives may land beside the unpack folder.
    EXPECT_TRUE(outside().isEmpty());
}

// Random bytes, an empty file and a missing file are each tried as both formats. Every one must
// give no listing and `NotAnArchive`, never `Damaged`.
TEST_F(Archives, WhatIsNoArchiveIsSaidSo)
{
    QByteArray noise(4096, '\0');
    // The values run from 0 to 250; for example, i=1 gives 7919 % 251 = 138.
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 7919) % 251);
    writeBytes(arc("noise.lzh"), noise);
    writeBytes(arc("noise.zip"), noise);
    writeBytes(arc("empty.lzh"), {});
    for (const char* name : {"noise.lzh", "noise.zip", "empty.lzh"})
        for (ArchiveFormat format : {ArchiveFormat::Lzh, ArchiveFormat::Zip}) {
            EXPECT_FALSE(archives::list(arc(name), format)) << name;
            EXPECT_EQ(unpack(arc(name), format).error, UnpackError::NotAnArchive) << name;
        }
    EXPECT_FALSE(archives::list(arc("missing.lzh"), ArchiveFormat::Lzh));
}

// Examining an archive costs memory by its entries: a listing stops at the
// limit, and a ZIP whose end record counts more is not read into at all.
TEST_F(Archives, ListingStopsAtTheLimit)
{
    // 70000 entries is more than a 16-bit count can hold, and `zipEntryCount` must still read it
    // from the end records.
    ASSERT_TRUE(writeManyEntryZip(arc("many.zip"), 70000));  // ZIP64 end records
    EXPECT_EQ(archives::zipEntryCount(arc("many.zip")), 70000);
    // With a cap of 1000, the listing is still returned, flagged `tooMany`, and holds no more than
    // 1000 entries.
    const std::optional<ArchiveListing> capped = archives::list(arc("many.zip"), ArchiveFormat::Zip, 1000);
    ASSERT_TRUE(capped);
    EXPECT_TRUE(capped->tooMany);
    EXPECT_LE(capped->entries.size(), 1000);
    const std::optional<ArchiveListing> whole = archives::list(arc("many.zip"), ArchiveFormat::Zip);
    ASSERT_TRUE(whole);  // the writer's archive is one libarchive reads whole
    EXPECT_EQ(whole->entries.size(), 70000);
    EXPECT_FALSE(whole->tooMany);

    ASSERT_TRUE(writeManyEntryZip(arc("few.zip"), 300));
    EXPECT_EQ(archives::zipEntryCount(arc("few.zip")), 300);
    // The cap is inclusive: 300 entries under a cap of 299 is too many, while a cap of exactly 300
    // is not.
    EXPECT_TRUE(archives::list(arc("few.zip"), ArchiveFormat::Zip, 299)->tooMany);
    EXPECT_FALSE(archives::list(arc("few.zip"), ArchiveFormat::Zip, 300)->tooMany);
    EXPECT_FALSE(archives::zipEntryCount(src("game/game.pex")));  // no end record: no count

    QStringList files;
    for (int i = 0; i < 30; ++i) {
        files << QStringLiteral("f%1.dat").arg(i);
        writeBytes(src(files.back()), "x");
    }
    // The LZH listing stops at exactly the cap of 10, not short of it.
    ASSERT_TRUE(makeLzh(src(), arc("many.lzh"), files));
    const std::optional<ArchiveListing> lzh = archives::list(arc("many.lzh"), ArchiveFormat::Lzh, 10);
    ASSERT_TRUE(lzh);
    EXPECT_TRUE(lzh->tooMany);
    EXPECT_EQ(lzh->entries.size(), 10);
}

// `safeRelativePath` joins parts with "/", drops "." and empty parts, and treats "\" as a
// separator. Any ".." part, a leading "/" or a drive makes the whole name empty rather than
// trimming it; "a/.." is refused even though it resolves inside. "..." and dot-files are ordinary
// names.
TEST(ArchiveNames, SafeRelativePaths)
{
    struct Case {
        const char* name;
        const char* safe;
    } cases[] = {
        {"a/b.txt", "a/b.txt"}, {"./a//b.txt", "a/b.txt"}, {"a\\b.txt", "a/b.txt"}, {"../x", ""},
        {"a/../../x", ""},      {"/etc/passwd", ""},       {"C:\\x", ""},         {"a/..", ""},
        {"..", ""},             {"...", "..."},            {"a/.hidden", "a/.hidden"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(archives::safeRelativePath(QString::fromLatin1(c.name)), QString::fromLatin1(c.safe)) << c.name;
}

// LZH names from the archive's root are relative to it, at every header level;
// a ZIP's absolute name stays refused (its own test above).
TEST_F(Archives, LzhNamesFromTheRootAreRelativeToIt)
{
    // At every header level, one leading "\" is removed. The file then unpacks under `app` and
    // nothing appears outside it.
    for (const int level : {0, 1, 2}) {
        const QString archive = arc(QStringLiteral("rooted%1.lzh").arg(level));
        ASSERT_TRUE(makeRawLzh(archive, {{"\\game\\game.pex", pex}, {"top.txt", "t"}}, {}, {}, -1, level));
        const std::optional<ArchiveListing> listing = archives::list(archive, ArchiveFormat::Lzh);
        ASSERT_TRUE(listing) << level;
        EXPECT_EQ(namesOf(*listing), (QStringList{"game/game.pex", "top.txt"})) << level;
        QDir(app()).removeRecursively();
        QDir().mkpath(app());
        EXPECT_TRUE(unpack(archive, ArchiveFormat::Lzh).ok()) << level;
        EXPECT_EQ(readBytes(app("game/game.pex")), pex) << level;
        EXPECT_TRUE(outside().isEmpty()) << level << ": " << outside().join(' ').toStdString();
    }
    struct Case {
        const char* name;
        const char* relative;
    } cases[] = {
        {"/game/a.pex", "game/a.pex"}, {"\\game\\a.pex", "game/a.pex"}, {"game/a.pex", "game/a.pex"},
        {"//game/a.pex", "//game/a.pex"},  // a second one stays, and is refused as absolute
    };
    // A single leading "/" or "\" is dropped. Two leading separators leave the name unchanged.
    for (const Case& c : cases)
        EXPECT_EQ(archives::lzhRootedName(QString::fromLatin1(c.name)), QString::fromLatin1(c.relative)) << c.name;
}

// A method this build cannot unpack is reported as such, with its name.
TEST_F(Archives, AMethodThisBuildCannotUnpackIsNamed)
{
    // The method id passed to `makeRawLzh` becomes the error's detail, so the user sees which
    // method is missing.
    ASSERT_TRUE(makeRawLzh(arc("lh1.lzh"), {{"game.pex", pex}}, {}, {}, -1, 2, "-lh1-"));
    const UnpackResult result = unpack(arc("lh1.lzh"), ArchiveFormat::Lzh);
    EXPECT_EQ(result.error, UnpackError::UnsupportedMethod);
    EXPECT_EQ(result.detail, "-lh1-");
    ASSERT_TRUE(makeRawLzh(arc("pm2.lzh"), {{"game.pex", pex}}, {}, {}, -1, 0, "-pm2-"));
    // `unreadableLzhMethod` names the method at both level 0 and level 2, and gives nothing for
    // the archive built with default arguments.
    EXPECT_EQ(archives::unreadableLzhMethod(arc("pm2.lzh")), "-pm2-");
    EXPECT_EQ(archives::unreadableLzhMethod(arc("lh1.lzh")), "-lh1-");
    ASSERT_TRUE(makeRawLzh(arc("lh0.lzh"), {{"game.pex", pex}}));
    EXPECT_FALSE(archives::unreadableLzhMethod(arc("lh0.lzh")));
}
