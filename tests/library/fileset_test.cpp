#include <QFileInfo>
#include "favorites/favouriteapps.h"
#include "library/appfiles.h"
#include "library/applistmodel.h"
#include "library/fileset.h"
#include "favorites/favouritesstore.h"
#include "support/libraryfixture.h"

namespace {

class FileSet : public LibraryFixture {
protected:
    // Loads the install file and gives its key.
    QString load(const QString& rel)
    {
        keep(reader().read(at(rel)));
        return last ? last->key : QString();
    }
    // The file set of the loaded app under key; none for a key not loaded.
    QString sendList(const QString& key, int& count)
    {
        const AppRecord* app = library.find(key);
        return app ? fileSetText(*app, count) : QString();
    }
    QStringList sendPaths(const QString& key)
    {
        const AppRecord* app = library.find(key);
        return app ? fileSetPaths(*app) : QStringList();
    }
    qint64 deviceBytes(const QString& key)
    {
        const AppRecord* app = library.find(key);
        return app ? fileSetDeviceBytes(*app, settings.baseDir) : 0;
    }
    QStringList paths(std::initializer_list<const char*> rels)
    {
        QStringList out;
        for (const char* r : rels)
            out << at(r);
        return out;
    }
};

}  // namespace

TEST_F(FileSet, InfoFileGivesImageThenFilesTwoToN)
{
    pex("I/main.pex", "M");
    struct Case {
        QByteArray n;
        QStringList expected;
        int count;
    } cases[] = {
        {"N=3\r\n", paths({"I/main.pex", "I/data1.dat", "I/data2.dat"}), 3},
        {"N=1\r\n", paths({"I/main.pex"}), 1},
        // Names without case, the first of a name kept, a missing name as an empty path.
        {"n=5\r\n2=first.dat\r\n4=C.DAT\r\n", paths({"I/main.pex", "I/first.dat", "I/data2.dat", "I/C.DAT", "I/"}), 5},
        // Only "4" is the fourth file: not "04", "+4" or "4.0".
        {"N=4\r\n04=zero.dat\r\n+4=plus.dat\r\n4.0=point.dat\r\n", paths({"I/main.pex", "I/data1.dat", "I/data2.dat", "I/"}), 4},
        {"", {}, 0},  // last: the check after the loop reads this file
    };
    for (const Case& c : cases) {
        text("I/app.mki", "[FILES]\r\nPEX=main.pex\r\n" + c.n + "2=data1.dat\r\n3=data2.dat\r\n");
        clearIniCache();
        library.clear();
        QString key = load("I/app.mki");
        int rt = 0;
        QString text = sendList(key, rt);
        EXPECT_EQ(rt, c.count) << c.n.constData();
        EXPECT_EQ(fileSetPathsFromText(text, rt), c.expected) << c.n.constData();
        EXPECT_FALSE(text.endsWith("\r\n"));
    }
    // With N missing the text still names the image, though nothing is sent.
    int rt = 0;
    EXPECT_EQ(sendList(at("I/main"), rt), at("I/main.pex"));
}

TEST_F(FileSet, ListGivesItsLinesInOrder)
{
    pex("L/game.pex", "G");
    text("L/game.pfs", "first.dat\r\ngame.pex\r\nsub\\last.dat\r\n");
    QString key = load("L/game.pfs");
    EXPECT_EQ(sendPaths(key), paths({"L/first.dat", "L/game.pex", "L/sub/last.dat"}));
}

TEST_F(FileSet, ImageAloneIsItsOwnSet)
{
    pex("P/solo.pex", "S");
    int rt = 0;
    QString text = sendList(load("P/solo.pex"), rt);
    EXPECT_EQ(rt, 1);
    EXPECT_EQ(text, at("P/solo.pex"));
}

TEST_F(FileSet, SizesAreWholeSectors)
{
    pex("S/s.pex", "S");
    text("S/s.pfs", "s.pex\r\na\r\nb\r\nc\r\nd\r\ne\r\n");
    text("S/a", QByteArray(1, 'x'));
    text("S/b", QByteArray(4096, 'x'));
    text("S/c", QByteArray(4097, 'x'));
    text("S/d", QByteArray(6144, 'x'));
    text("S/e", QByteArray());
    QString key = load("S/s.pfs");
    qint64 pexSectors = (makePex("S", makeIconBlock([](int, int) { return 3; })).size() + 4095) / 4096;
    EXPECT_EQ(deviceBytes(key), (pexSectors + 1 + 1 + 2 + 2 + 0) * 4096);
}

TEST_F(FileSet, AnyMissingFileMakesTheSizeUnknown)
{
    pex("S/s.pex", "S");
    text("S/s.pfs", "gone.dat\r\ns.pex\r\n");
    EXPECT_EQ(deviceBytes(load("S/s.pfs")), -1);
    text("E/e.mki", "[FILES]\r\nPEX=e.pex\r\nN=2\r\n");  // key 2 missing: the folder is no file
    pex("E/e.pex", "E");
    EXPECT_EQ(deviceBytes(load("E/e.mki")), -1);
}

// A file set may name only files in the base directory: an entry that leads
// out of it (by "..", an absolute path or a link) counts as missing.
TEST_F(FileSet, EntriesOutsideTheBaseDirectoryCountAsMissing)
{
    QTemporaryDir outside;
    writeFile(outside.path() + "/secret.txt", "secret");
    pex("app2/evil.pex", "E");
    QFile::link(outside.path() + "/secret.txt", at("app2/linked.txt"));
    struct Case {
        const char* what;
        QByteArray list;
    } cases[] = {
        {"parent", "evil.pex\r\n..\\..\\" + QFileInfo(outside.path()).fileName().toLocal8Bit() + "\\secret.txt\r\n"},
        {"absolute", "evil.pex\r\n" + outside.path().toLocal8Bit() + "/secret.txt\r\n"},
        {"link", "evil.pex\r\nlinked.txt\r\n"},
    };
    for (const Case& c : cases) {
        text("app2/evil.pfs", c.list);
        clearIniCache();
        const QString key = load("app2/evil.pfs");
        const AppRecord* app = library.find(key);
        ASSERT_TRUE(app) << c.what;
        EXPECT_EQ(fileSetFiles(*app, settings.baseDir), (QStringList{at("app2/evil.pex"), QString()})) << c.what;
        EXPECT_EQ(deviceBytes(key), -1) << c.what;
        library.clear();
    }
    // Inside the base directory, another app's folder is fine.
    text("shared/common.dat", "c");
    text("app2/evil.pfs", "evil.pex\r\n..\\shared\\common.dat\r\n");
    const QString key = load("app2/evil.pfs");
    EXPECT_EQ(fileSetFiles(*library.find(key), settings.baseDir), (QStringList{at("app2/evil.pex"), at("shared/common.dat")}));
}

TEST_F(FileSet, FilesAreFoundAsTheReadersFindThemAndAListEndsAtItsEndMark)
{
    pex("C/GAME.PEX", "G");
    text("C/DATA.DAT", "d");
    text("C/game.mki", "[FILES]\r\nPEX=game.pex\r\nN=2\r\n2=data.dat\r\n");
    const QString key = load("C/game.mki");
    EXPECT_EQ(fileSetFiles(*library.find(key), settings.baseDir), (QStringList{at("C/GAME.PEX"), at("C/DATA.DAT")}));
    EXPECT_GT(deviceBytes(key), 0);
    // An old editor's ^Z ends the text: no bogus extra file after it.
    pex("L/GAME.PEX", "G");
    text("L/DATA.DAT", "d");
    text("L/l.pfs", "GAME.PEX\r\nDATA.DAT\r\n\x1A");
    const QString list = load("L/l.pfs");
    EXPECT_EQ(sendPaths(list), paths({"L/GAME.PEX", "L/DATA.DAT"}));
    EXPECT_GT(deviceBytes(list), 0);
}

TEST_F(FileSet, EmptyFilesAndEmptySetsTakeNoSpace)
{
    text("Z/z.pex", QByteArray());
    EXPECT_EQ(deviceBytes(load("Z/z.pex")), 0);
}

TEST_F(FileSet, FavouriteListInItsOrderLeavingOutWhatIsGone)
{
    pex("a.pex", "A");
    pex("b.pex", "B");
    for (const char* f : {"b.pex", "gone.pex", "a.pex", "B.PEX"})
        favourites().addApp("F", at(f));
    for (const char* f : {"b.pex", "a.pex"})
        keep(reader().read(at(f)));
    AppListModel list;
    listFavouriteApps(list, library, favourites(), "F");
    EXPECT_EQ(list.keys(), (QStringList{at("b"), at("a")}));
    EXPECT_EQ(list.titleAt(0), "B");
}
