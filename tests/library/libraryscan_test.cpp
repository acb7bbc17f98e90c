/*
 * Tests the library walk: scanTitles rebuilds the collection by loading favourite apps first and
 * then walking the base directory, and reads back the titles the list shows. Favourite apps enter
 * the collection but stay out of the list. The walk lists files before subdirectories, skips
 * hidden entries and folders named SYSTEM in that exact case, does not loop through links, ignores
 * pipes and folders named like app files, and gives one item per app whichever of its info file,
 * list or image it meets.
 */
#include "favorites/favouritesstore.h"
#include "favorites/favouriteapps.h"
#include "library/applistmodel.h"
#include "library/libraryscan.h"
#include "support/libraryfixture.h"

#include <QFile>

#include <sys/stat.h>

namespace {

// The fixture keeps its own list model so tests can read keys, titles and icons after a walk.
class Scan : public LibraryFixture {
protected:
    // Reset, favourites and walk, as the window does for the uncategorised list.
    QStringList scanTitles()
    {
        // Both are emptied so each call starts from nothing and a second call does not add to the
        // first.
        library.clear();
        list.clear();
        loadFavouriteApps(library, favourites(), reader());
        scanLibrary(library, list, settings.baseDir, reader());
        QStringList titles;
        for (int i = 0; i < list.rowCount(); ++i)
            titles << list.titleAt(i);
        return titles;
    }
    AppListModel list;
};

}  // namespace

TEST_F(Scan, ThreeFilesOfOneAppGiveOneItemFromTheInfoFile)
{
    text("GAME/GAME.MKI", "[INSTALL]\r\nTITLE=info title\r\n[FILES]\r\nPEX=GAME.PEX\r\n");
    text("GAME/GAME.PFS", "GAME.PEX\r\n");
    pex("GAME/GAME.PEX", "image title");
    EXPECT_EQ(scanTitles(), QStringList{"info title"});
    // The key is the app's path without extension, shared by its .MKI, .PFS and .PEX, so three
    // files give one item.
    EXPECT_EQ(list.keyAt(0), at("GAME/GAME"));
    // The icon reaches the list as the decoration image.
    EXPECT_FALSE(list.data(list.index(0), Qt::DecorationRole).value<QImage>().isNull());
}

TEST_F(Scan, DepthFirstInNameOrderDirectoryFilesFirst)
{
    pex("b/deep/z.pex", "b-deep");
    pex("b/y.pex", "b");
    pex("A/x.pex", "A");
    pex("top2.pex", "top2");
    pex("Top1.pex", "top1");
    pex("c/1.pex", "c");
    // Each directory's files come before its subdirectories, so b/y.pex precedes b/deep/z.pex.
    EXPECT_EQ(scanTitles(), (QStringList{"top1", "top2", "A", "b", "b-deep", "c"}));
}

TEST_F(Scan, InfoFilesThenListsThenImagesWithinADirectory)
{
    pex("a.pex", "image a");
    pex("b.pex", "image b");
    text("z.mki", "[INSTALL]\r\nTITLE=info z\r\n[FILES]\r\nPEX=z.pex\r\n");
    pex("z.pex", "image z");
    text("y.pfs", "b.pex\r\n");
    // y.pfs names b.pex and z.mki names z.pex, so neither image is listed again on its own; only
    // a.pex stands alone.
    EXPECT_EQ(scanTitles(), (QStringList{"info z", "image b", "image a"}));
}

TEST_F(Scan, SystemFolderSkippedOnlyInThatCase)
{
    // Only the exact-case SYSTEM is skipped, at the top and deeper down.
    pex("SYSTEM/s1.pex", "skipped");
    pex("x/SYSTEM/s2.pex", "skipped too");
    pex("system/s3.pex", "lower");
    pex("x/System/s4.pex", "mixed");
    EXPECT_EQ(scanTitles(), (QStringList{"lower", "mixed"}));
}

TEST_F(Scan, HiddenEntriesAreSkipped)
{
    pex(".hidden/h.pex", "hidden dir");
    // A leading dot hides a directory as well as a file.
    pex(".h.pex", "hidden file");
    pex("v.pex", "visible");
    EXPECT_EQ(scanTitles(), QStringList{"visible"});
}

TEST_F(Scan, FavouriteAppsAreLoadedButNotListed)
{
    pex("fav/f.pex", "favourite");
    text("deep/er/g.mki", "[INSTALL]\r\nTITLE=fav info\r\n[FILES]\r\nPEX=g.pex\r\n");
    pex("deep/er/g.pex", "g");
    pex("free.pex", "free");
    favourites().addApp(QStringLiteral("遊び"), at("fav/f.pex"));
    favourites().addApp(QStringLiteral("遊び"), at("deep/er/g.mki"));
    favourites().setNames({QStringLiteral("遊び")});
    EXPECT_EQ(scanTitles(), QStringList{"free"});
    // Three records: both favourites and free.pex, though only free.pex is listed.
    EXPECT_EQ(library.size(), 3);
    EXPECT_TRUE(library.contains(at("deep/er/g")));
}

TEST_F(Scan, ReloadLeavesOnlyTheFavouritesApps)
{
    pex("fav/f.pex", "favourite");
    pex("free.pex", "free");
    favourites().addApp("F", at("fav/f.pex"));
    // "Err" is a favourite entry that names no file.
    favourites().addApp("F", "Err");
    favourites().setNames({"F", "Empty"});
    writeIni("F", "N", "5", settings.iniPath);  // entries 3..5 read "Err"
    EXPECT_EQ(scanTitles(), QStringList{"free"});
    library.clear();
    EXPECT_EQ(loadFavouriteApps(library, favourites(), reader()), 1);  // "Err", read once, names nothing
    EXPECT_EQ(library.size(), 1);
    EXPECT_FALSE(library.icon(at("fav/f")).isNull());
}

TEST_F(Scan, EmptyBaseGivesAnEmptyList)
{
    EXPECT_TRUE(scanTitles().isEmpty());
    EXPECT_EQ(library.size(), 0);
}

TEST_F(Scan, FavouriteListingOneAppTwiceDoesNotCrash)
{
    pex("f.pex", "twice");
    favourites().addApp("F", at("f.pex"));
    // F.PEX names the same app in other case; the collection still ends with a single record.
    favourites().addApp("F", at("F.PEX"));
    favourites().setNames({"F"});
    EXPECT_TRUE(scanTitles().isEmpty());
    EXPECT_EQ(library.size(), 1);
}

TEST_F(Scan, LinkBackUpTheTreeDoesNotLoop)
{
    pex("a/a.pex", "a");
    // The link leads back to the base directory; following it forever would hang, yet the app is
    // listed once.
    ASSERT_TRUE(QFile::link(base.path(), at("a/loop")));
    EXPECT_EQ(scanTitles(), QStringList{"a"});
}

TEST_F(Scan, WalkOfAGivenDirectoryListsOnlyItsTree)
{
    pex("a/a.pex", "a");
    pex("b/b.pex", "b");
    // A directory other than the base is walked alone, given with a trailing slash.
    scanLibrary(library, list, at("b/"), reader());
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.titleAt(0), "b");
}


TEST_F(Scan, PipesAndFoldersNamedLikeAppFilesListNothing)
{
    // A FIFO, a link to one and a folder named dir.pfs all carry app-file names without being
    // regular files; reading a FIFO would wait for a writer.
    ASSERT_EQ(::mkfifo(QFile::encodeName(at("p.pex")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(at("p.pex"), at("link.pex")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(at("l.pfs")).constData(), 0600), 0);
    QDir().mkpath(at("d/dir.pfs"));
    // bad.pfs names only that folder, so it lists nothing either.
    text("d/bad.pfs", "dir.pfs\r\n");
    pex("ok.pex", "ok");
    EXPECT_EQ(scanTitles(), QStringList{"ok"});
}

TEST_F(Scan, RepeatedAppKeepsItsFirstRecordAndIcon)
{
    pex("a/a.pex", "from the image", 3);
    QImage red(32, 32, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(at("a/red.png"), "png"));
    text("a/a.mki", "[INSTALL]\r\nTITLE=from the info file\r\nICON=red.png\r\n[FILES]\r\nPEX=a.pex\r\n");
    // The app is met first through the info file in "First", so that record and its red icon win
    // over the image's own title and icon in "Second".
    favourites().addApp("First", at("a/a.mki"));
    favourites().addApp("Second", at("a/a.pex"));
    favourites().setNames({"First", "Second"});
    scanTitles();
    const AppRecord* app = library.find(at("a/a"));
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->title, "from the info file");
    EXPECT_EQ(library.icon(at("a/a")).pixel(0, 0), qRgb(255, 0, 0));
}

TEST_F(Scan, AppWithoutATitleIsListedUnderItsFileName)
{
    text("t/t.mki", "[FILES]\r\nPEX=t.pex\r\n");
    pex("t/t.pex", "");
    pex("u/Untitled.PEX", "");
    // With no title the list shows the file name the app was found by, in its own case.
    EXPECT_EQ(scanTitles(), (QStringList{"t.mki", "Untitled.PEX"}));
    EXPECT_EQ(library.find(at("t/t"))->title, "");  // the title itself stays empty
}
