// Taking in an app, step by step and whole, without a window: the question
// and the long step are callbacks.
#include "common/ini.h"
#include "common/paths.h"
#include "intake/appintake.h"
#include "favorites/favouritesstore.h"
#include "library/appreader.h"
#include "pexwriter.h"
#include "zipwriter.h"
#include "support/archivetools.h"
#include "support/programstate.h"
#include "support/testfiles.h"
#include "support/testhooks.h"

#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using Status = IntakeOutcome::Status;

// SetUp wires the intake's callbacks to fields here: the library check reads filed, the favourite
// chooser counts its calls, remembers the install file and returns answer, and the long step runs
// the work at once with a fresh Progress, stopped beforehand when stopAtOnce is set, then records
// the entries done and in all.
class IntakeOperation : public ::testing::Test {
protected:
    void SetUp() override
    {
        // All three temporary folders must exist before anything is written into them.
        ASSERT_TRUE(base.isValid() && pc.isValid() && program.isValid());
        clearIniCache();
        // Games is the only favourite, so an answer naming another one gives FavouriteGone.
        ASSERT_TRUE(store.setNames({"Games"}));  // what the chooser offers
        setup.baseDir = dirWithSeparator(base);
        // An app counts as already held only if its key was added to filed.
        setup.isFiled = [this](const QString& key) { return filed.contains(key); };
        setup.chooseFavourite = [this](const QString& installFile) {
            ++asked;
            askedFor = installFile;
            return answer;
        };
        // Runs on the calling thread, so the outcome and every counter are final once takeIn
        // returns.
        setup.runLong = [this](const std::function<void(Progress&)>& work) {
            ++longRuns;
            Progress progress;
            if (stopAtOnce)
                progress.requestStop();
            work(progress);
            // Read after the work, so a stop asked before it leaves entriesDone at 0.
            entriesDone = progress.state().filesDone;
            entriesInAll = progress.state().filesTotal;
        };
    }
    QString pcPath(const QString& rel) const { return dirWithSeparator(pc) + rel; }
    QByteArray image(const QString& title) const
    {
        // The same title gives the same bytes on each call, which the update test relies on when
        // it rebuilds the expected contents.
        return makePex(title, makeIconBlock([](int x, int) { return x % 4; }));
    }
    // Every take-in goes through the fixture's store and setup.
    IntakeOutcome takeIn(const QString& path) { return takeInApp(path, store, setup); }

    QTemporaryDir base;
    QTemporaryDir pc;
    QTemporaryDir program;
    ProgramFolder programFolder{program};
    // The favourites live in a settings file inside the program folder.
    FavouritesStore store{dirWithSeparator(program) + "MOKUREN.INI"};
    IntakeSetup setup;
    QStringList filed;                    // keys the library holds
    // Reset to empty for a chooser that was cancelled.
    std::optional<QString> answer{"Games"};  // what the chooser answers
    int asked = 0;
    QString askedFor;  // the install file the last question was about
    // Counts calls of the long step; 0 means nothing was unpacked.
    int longRuns = 0;
    bool stopAtOnce = false;
    // Entries unpacked and entries in all, from the last long step's Progress.
    qint64 entriesDone = 0;
    qint64 entriesInAll = 0;
};

TEST_F(IntakeOperation, ExaminingTellsTheKindAndTheFormatsToTry)
{
    struct Case {
        const char* name;
        IntakeKind kind;
        QList<ArchiveFormat> formats;
    } cases[] = {
        {"a.LZH", IntakeKind::Archive, {ArchiveFormat::Lzh}},
        {"a.zip", IntakeKind::Archive, {ArchiveFormat::Zip}},
        {"a.Exe", IntakeKind::Archive, {ArchiveFormat::Lzh, ArchiveFormat::Zip}},  // a self-extractor: LZH first
        {"a.pex", IntakeKind::AppFile, {}},
        {"a.MKI", IntakeKind::AppFile, {}},
        {"a.txt", IntakeKind::Other, {}},
        {"lzh", IntakeKind::Other, {}},
    };
    // Only the extension counts, in any letter case: a bare name lzh is Other, and .exe gives both
    // formats with LZH tried first.
    for (const Case& c : cases) {
        const IntakeExamination seen = examineIntake(QStringLiteral("/x/") + c.name);
        EXPECT_EQ(seen.kind, c.kind) << c.name;
        EXPECT_EQ(seen.formats, c.formats) << c.name;
        EXPECT_FALSE(seen.missingReader) << c.name;  // this build reads both
    }
}

TEST_F(IntakeOperation, ALooseAppFileIsFiledIntoTheChosenFavourite)
{
    writeFile(pcPath("g.pex"), image("G"));
    // A loose .pex needs no unpacking; the favourite gets the pex's own path as its install file.
    const IntakeOutcome outcome = takeIn(pcPath("g.pex"));
    EXPECT_EQ(outcome.status, Status::Filed);
    EXPECT_EQ(outcome.favourite, "Games");
    EXPECT_FALSE(outcome.fromArchive);
    EXPECT_EQ(longRuns, 0);  // nothing to unpack
    EXPECT_EQ(store.installFiles("Games"), QStringList{pcPath("g.pex")});
}

TEST_F(IntakeOperation, AnArchiveIsUnpackedGivenAnInfoFileAndFiled)
{
    writeFile(pcPath("src/Game.PEX"), image("Title"));
    writeFile(pcPath("src/readme.txt"), "read me");
    // A zip of the app and a readme; the app folder is named after the archive without its
    // extension.
    ASSERT_TRUE(makeZip(pcPath("src"), pcPath("game.zip"), {"Game.PEX", "readme.txt"}));
    const IntakeOutcome outcome = takeIn(pcPath("game.zip"));
    ASSERT_EQ(outcome.status, Status::Filed);
    EXPECT_TRUE(outcome.fromArchive);
    EXPECT_EQ(outcome.appFolder, setup.baseDir + "game" + kSep);
    // The install file takes its stem from Game.PEX, so Game.mki sits in the app folder.
    EXPECT_EQ(outcome.installFile, outcome.appFolder + "Game.mki");
    EXPECT_EQ(longRuns, 1);
    EXPECT_EQ(entriesDone, 2);  // each entry counted as it is unpacked
    EXPECT_EQ(entriesInAll, 2);
    // The PEX key is written in lower case, the readme as a path relative to the app folder.
    EXPECT_EQ(readIni("FILES", "PEX", "", outcome.installFile), "game.pex");
    EXPECT_EQ(readIni("INSTALL", "README", "", outcome.installFile), QStringLiteral(".") + kSep + "readme.txt");
    EXPECT_EQ(store.installFiles("Games"), QStringList{outcome.installFile});
}

TEST_F(IntakeOperation, EachWayOfNotFilingSaysWhyAndFilesNothing)
{
    // Four inputs: a .zip that is not a zip, a zip with no app, a zip with an app and a loose app.
    writeFile(pcPath("junk.zip"), "not an archive at all");
    writeFile(pcPath("src/notes.txt"), "no app");
    ASSERT_TRUE(makeZip(pcPath("src"), pcPath("notes.zip"), {"notes.txt"}));
    writeFile(pcPath("src/a.pex"), image("A"));
    ASSERT_TRUE(makeZip(pcPath("src"), pcPath("kept.zip"), {"a.pex"}));
    writeFile(pcPath("here.pex"), image("H"));

    EXPECT_EQ(takeIn(pcPath("readme.txt")).status, Status::NotAnApp);
    // A pipe or a folder under an app's name: no app, said at once (a pipe would never open).
    for (const char* name : {"pipe.zip", "pipe.pex"})
        ASSERT_EQ(::mkfifo(QFile::encodeName(pcPath(name)).constData(), 0600), 0) << name;
    QDir().mkpath(pcPath("folder.lzh"));
    // Each is NotAnApp by what the path is, whatever its extension says.
    for (const char* name : {"pipe.zip", "pipe.pex", "folder.lzh"})
        EXPECT_EQ(takeIn(pcPath(name)).status, Status::NotAnApp) << name;
    EXPECT_EQ(takeIn(pcPath("junk.zip")).status, Status::NotAnArchive);
    EXPECT_EQ(takeIn(pcPath("notes.zip")).status, Status::NoAppInArchive);
    // None of these reached the chooser.
    EXPECT_EQ(asked, 0);

    answer.reset();  // the chooser cancelled: the archive stays unpacked, and says where
    const IntakeOutcome notChosen = takeIn(pcPath("kept.zip"));
    EXPECT_EQ(notChosen.status, Status::NotChosen);
    // The app's file is there, unpacked in the folder the outcome names.
    EXPECT_TRUE(QFileInfo(notChosen.appFolder + "a.pex").isFile());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(askedFor, notChosen.installFile);  // the question names the app it is about

    // The library reports this key as held, so the app is refused without a question.
    filed << AppReader::appKeyOf(pcPath("here.pex"));
    EXPECT_EQ(takeIn(pcPath("here.pex")).status, Status::AlreadyFiled);
    EXPECT_EQ(asked, 1);  // not asked for an app already held
    EXPECT_TRUE(store.installFiles("Games").isEmpty());
}

TEST_F(IntakeOperation, AFavouriteTheSettingsFileDoesNotTakeIsReported)
{
    writeFile(pcPath("g.pex"), image("G"));
    const QString readOnly = dirWithSeparator(program) + "READONLY.INI";
    FavouritesStore unwritable(readOnly);
    ASSERT_TRUE(unwritable.setNames({"Games"}));
    // Owner read only, so writing the favourite fails after the settings file was set up with
    // Games.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner);
    const IntakeOutcome outcome = takeInApp(pcPath("g.pex"), unwritable, setup);
    EXPECT_EQ(outcome.status, Status::FavouriteNotWritten);
    EXPECT_EQ(outcome.favourite, "Games");
    // Write permission is given back before the next step uses the store.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // A favourite another window removed while the chooser was open: nothing filed.
    answer = "Tools";
    // Tools is not a favourite in store; the answer is refused and no name is added.
    const IntakeOutcome gone = takeIn(pcPath("g.pex"));
    EXPECT_EQ(gone.status, Status::FavouriteGone);
    EXPECT_EQ(gone.favourite, "Tools");
    EXPECT_EQ(store.names(), QStringList{"Games"});
    EXPECT_TRUE(store.installFiles("Tools").isEmpty());
}

TEST_F(IntakeOperation, APathTheSettingsFileCannotHoldIsRefusedBeforeAnythingIsMade)
{
    // A folder named with ë cannot be held in the settings file: the loose app is refused and
    // named.
    writeFile(pcPath(QStringLiteral("zoë/g.pex")), image("G"));
    const IntakeOutcome loose = takeIn(pcPath(QStringLiteral("zoë/g.pex")));
    EXPECT_EQ(loose.status, Status::NotStorable);
    EXPECT_EQ(loose.installFile, pcPath(QStringLiteral("zoë/g.pex")));

    writeFile(pcPath("src/a.pex"), image("A"));
    ASSERT_TRUE(makeZip(pcPath("src"), pcPath(QStringLiteral("Zoë.zip")), {"a.pex"}));
    // An archive named with ë is refused before unpacking; the folder it would have used is
    // reported but never made.
    const IntakeOutcome archive = takeIn(pcPath(QStringLiteral("Zoë.zip")));
    EXPECT_EQ(archive.status, Status::NotStorable);
    EXPECT_EQ(archive.appFolder, setup.baseDir + QStringLiteral("Zoë") + kSep);
    EXPECT_EQ(longRuns, 0);  // nothing unpacked
    EXPECT_TRUE(QDir(base.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(store.names(), QStringList{"Games"});  // nothing filed
    EXPECT_TRUE(store.installFiles("Games").isEmpty());
}

TEST_F(IntakeOperation, AnArchiveWhoseNameMakesNoFolderIsRefused)
{
    // The base directory inside a folder of the test's own, to see its parent too.
    QTemporaryDir outer;
    // A base folder one level down, so anything written beside it would show up in outer.
    const QString baseDir = outer.path() + "/base/";
    QDir().mkpath(baseDir);
    setup.baseDir = baseDir;
    writeFile(pcPath("src/a.pex"), image("A"));
    // A hidden file in the archive, to show that nothing lands outside base when the folder name
    // is empty or only dots.
    writeFile(pcPath("src/.bashrc"), "rm -rf ~");
    // Each name is all dots before its extension, which leaves no folder name; the intake says
    // NoAppFolder and checkArchive says NoFolder.
    for (const char* name : {"...zip", "..zip", ".zip", "..LZH", "...exe"}) {
        ASSERT_TRUE(makeZip(pcPath("src"), pcPath(name), {"a.pex", ".bashrc"})) << name;
        const IntakeOutcome outcome = takeIn(pcPath(name));
        EXPECT_EQ(outcome.status, Status::NoAppFolder) << name;
        EXPECT_EQ(checkArchive(pcPath(name), ArchiveFormat::Zip, baseDir).found, ArchiveCheck::Found::NoFolder) << name;
    }
    // outer holds only base, and base stays empty: nothing was unpacked anywhere.
    EXPECT_EQ(QDir(outer.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"base"});
    EXPECT_TRUE(QDir(baseDir).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_EQ(longRuns, 0);
    EXPECT_EQ(asked, 0);
    // A name that only starts with dots is a folder of its own.
    ASSERT_TRUE(makeZip(pcPath("src"), pcPath("..game.zip"), {"a.pex"}));
    // ..game.zip gives a folder named ..game inside the base.
    const IntakeOutcome dotted = takeIn(pcPath("..game.zip"));
    EXPECT_EQ(dotted.status, Status::Filed);
    EXPECT_EQ(dotted.appFolder, baseDir + ".." + "game" + kSep);
}

// Everything below a folder with its bytes, for comparing before and after.
QMap<QString, QByteArray> contentsOf(const QString& folder)
{
    // Keyed by path relative to folder, so two snapshots of one folder compare entry by entry.
    QMap<QString, QByteArray> found;
    // Hidden and system entries and every subfolder are included.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Folders get a marker instead of bytes, so a file turned into a folder, or back, shows as
        // a change.
        found.insert(QDir(folder).relativeFilePath(path), QFileInfo(path).isFile() ? readBytes(path) : "<folder>");
    }
    return found;
}

TEST_F(IntakeOperation, AnExistingAppFolderEndsAsItWasOrFullyUpdated)
{
    // The old app folder: an app, an extra file, data as a file, and ten more files the archive
    // also carries.
    const QString folder = setup.baseDir + "game/";
    writeFile(folder + "game.pex", image("Old"));
    writeFile(folder + "old.txt", "kept");
    writeFile(folder + "data", "a file where the archive has a folder");
    for (int i = 0; i < 10; ++i)
        writeFile(folder + QStringLiteral("f%1.dat").arg(i), "old");
    const QMap<QString, QByteArray> before = contentsOf(folder);

    writeFile(pcPath("clash/game.pex"), image("New"));
    // The archive holds data as a folder, which cannot be made where the old folder has data as a
    // file.
    writeFile(pcPath("clash/data/x.txt"), "x");
    for (int i = 0; i < 10; ++i)
        writeFile(pcPath(QStringLiteral("clash/f%1.dat").arg(i)), "new");
    QStringList entries{"game.pex", "data/x.txt"};
    for (int i = 0; i < 10; ++i)
        entries << QStringLiteral("f%1.dat").arg(i);
    ASSERT_TRUE(makeZip(pcPath("clash"), pcPath("game.zip"), entries));
    const IntakeOutcome clash = takeIn(pcPath("game.zip"));
    // The write fails, and the folder is exactly as before: none of the ten new f-files is left in
    // it.
    EXPECT_EQ(clash.status, Status::UnpackFailed);
    EXPECT_EQ(clash.unpack.error, UnpackError::WriteFailed);
    EXPECT_FALSE(clash.unpack.reason.isEmpty());  // the system's reason, for the box
    EXPECT_EQ(contentsOf(folder), before);  // not one file new
    EXPECT_EQ(QDir(setup.baseDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"game"});  // nothing left beside it

    QFile::remove(pcPath("game.zip"));
    // Without data/x.txt and with one new file, the update goes through.
    entries.removeOne("data/x.txt");
    entries << "new.txt";
    writeFile(pcPath("clash/new.txt"), "new");
    ASSERT_TRUE(makeZip(pcPath("clash"), pcPath("game.zip"), entries));
    const IntakeOutcome updated = takeIn(pcPath("game.zip"));
    EXPECT_NE(updated.status, Status::UnpackFailed);
    // Expected: the old contents, with the archive's files replacing theirs, new.txt added and the
    // install file written; old.txt and data remain.
    QMap<QString, QByteArray> after = before;
    after["game.pex"] = image("New");
    after["new.txt"] = "new";
    after["game.mki"] = readBytes(folder + "game.mki");
    for (int i = 0; i < 10; ++i)
        after[QStringLiteral("f%1.dat").arg(i)] = "new";
    EXPECT_EQ(contentsOf(folder), after);  // every file of the archive, and what the folder held besides
    EXPECT_EQ(QDir(setup.baseDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"game"});
}

TEST_F(IntakeOperation, AnArchiveOfTooManyEntriesIsRefusedUnread)
{
    // 500 entries against a limit of 100 in UnpackLimits' first field: refused before any entry is
    // unpacked.
    ASSERT_TRUE(writeManyEntryZip(pcPath("many.zip"), 500));
    setup.limits = UnpackLimits{100, 1 << 20};
    const IntakeOutcome outcome = takeIn(pcPath("many.zip"));
    EXPECT_EQ(outcome.status, Status::UnpackFailed);
    EXPECT_EQ(outcome.unpack.error, UnpackError::TooManyEntries);
    EXPECT_EQ(entriesDone, 0);  // not one entry unpacked
    EXPECT_TRUE(QDir(base.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// Unpacking stopped by the user leaves the library as it was, a new app and
// an update alike: no app folder, no half unpacked folder, the old files kept.
TEST_F(IntakeOperation, AStoppedUnpackLeavesTheLibraryAsItWas)
{
    writeFile(pcPath("src/Game.PEX"), image("Title"));
    writeFile(pcPath("src/readme.txt"), "read me");
    ASSERT_TRUE(makeZip(pcPath("src"), pcPath("game.zip"), {"Game.PEX", "readme.txt"}));
    // The stop is requested before the work runs.
    stopAtOnce = true;
    IntakeOutcome outcome = takeIn(pcPath("game.zip"));
    EXPECT_EQ(outcome.status, Status::UnpackFailed);
    EXPECT_EQ(outcome.unpack.error, UnpackError::Stopped);
    EXPECT_TRUE(QDir(base.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_TRUE(store.installFiles("Games").isEmpty());

    stopAtOnce = false;
    ASSERT_EQ(takeIn(pcPath("game.zip")).status, Status::Filed);
    // The files of the filed folder, to compare after the stopped update.
    const QStringList before = QDir(setup.baseDir + "game").entryList(QDir::Files);
    // A changed readme, so a finished update would be visible.
    writeFile(pcPath("src/readme.txt"), "read me, again");
    ASSERT_TRUE(makeZip(pcPath("src"), pcPath("game.zip"), {"Game.PEX", "readme.txt"}));
    stopAtOnce = true;
    outcome = takeIn(pcPath("game.zip"));
    EXPECT_EQ(outcome.unpack.error, UnpackError::Stopped);
    // The old readme is still there after the stopped update.
    EXPECT_EQ(readBytes(setup.baseDir + "game" + kSep + "readme.txt"), "read me");
    EXPECT_EQ(QDir(setup.baseDir + "game").entryList(QDir::Files), before);
    EXPECT_EQ(QDir(base.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"game"});
}

// A disk that fills while the updated folder is built leaves the old one as it was.
TEST_F(IntakeOperation, ADiskFullWhileUpdatingAnAppFolderLeavesItAsItWas)
{
    const QString folder = setup.baseDir + "game/";
    writeFile(folder + "game.pex", image("Old"));
    writeFile(folder + "big.dat", QByteArray(6000, 'b'));  // copied into the new folder: beyond the limit
    const QMap<QString, QByteArray> before = contentsOf(folder);
    writeFile(pcPath("src/game.pex"), image("New"));
    ASSERT_TRUE(makeZip(pcPath("src"), pcPath("game.zip"), {"game.pex"}));
    // The lambda confines the 5000-byte file size limit to the takeIn call; the checks below run
    // after it is lifted.
    const IntakeOutcome outcome = [&] {
        const FileSizeLimit fullDisk(5000);
        return takeIn(pcPath("game.zip"));
    }();
    EXPECT_EQ(outcome.status, Status::UnpackFailed);
    EXPECT_EQ(contentsOf(folder), before);
    EXPECT_EQ(QDir(setup.baseDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"game"});
}

TEST_F(IntakeOperation, AnUnpackingThatFailsLeavesNoAppFolder)
{
    writeFile(pcPath("src/a.pex"), image("A"));
    writeFile(pcPath("src/big.dat"), QByteArray(4096, 'b'));
    ASSERT_TRUE(makeZip(pcPath("src"), pcPath("big.zip"), {"a.pex", "big.dat"}));
    // The 4096-byte big.dat is over the second limit of 1024, so unpacking fails with TooLarge.
    setup.limits = UnpackLimits{100, 1024};
    const IntakeOutcome outcome = takeIn(pcPath("big.zip"));
    EXPECT_EQ(outcome.status, Status::UnpackFailed);
    EXPECT_EQ(outcome.unpack.error, UnpackError::TooLarge);
    // No app folder is left behind, and the chooser is never asked.
    EXPECT_FALSE(QFileInfo::exists(outcome.appFolder));
    EXPECT_EQ(asked, 0);
}

}  // namespace

// Windows archivers' "paths from the root": the leading separator is the
// archive's own root, at every header level; the rest of the name is checked
// as any other.
TEST_F(IntakeOperation, LzhPathsStoredFromTheRootUnpackInsideTheAppFolder)
{
    const QByteArray pex = image("Rooted");
    // Each LZH header level in turn, with names stored from the archive's root.
    for (const int level : {0, 1, 2}) {
        const QString archive = pcPath(QStringLiteral("rooted%1.lzh").arg(level));
        ASSERT_TRUE(makeRawLzh(archive, {{"\\game\\GAME.PEX", pex}, {"\\game\\readme.txt", "read me"}}, {}, {}, -1, level));
        const IntakeOutcome outcome = takeIn(archive);
        const QString folder = setup.baseDir + QStringLiteral("rooted%1").arg(level) + kSep;
        EXPECT_EQ(outcome.status, Status::Filed) << level;
        // The install file sits next to GAME.PEX in game, named from its stem.
        EXPECT_EQ(outcome.installFile, folder + "game" + kSep + "GAME.mki") << level;
        EXPECT_EQ(readBytes(folder + "game/GAME.PEX"), pex) << level;
        EXPECT_EQ(readBytes(folder + "game/readme.txt"), "read me") << level;
        EXPECT_TRUE(store.installFiles("Games").contains(outcome.installFile)) << level;
    }
    // Only what lies inside: nothing beside the app folders.
    EXPECT_EQ(QDir(base.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"rooted0", "rooted1", "rooted2"}));
    // Nothing was written under the real root of the filesystem.
    EXPECT_FALSE(QFileInfo::exists("/game/GAME.PEX"));

    // Past the one leading separator the rules hold: a second one, "..", a drive.
    for (const QByteArray& name : {QByteArray("\\\\game\\GAME.PEX"), QByteArray("\\..\\GAME.PEX"),
                                   QByteArray("\\C:\\GAME.PEX")}) {
        // Removed first, so each hostile name is the only entry of a fresh archive.
        const QString archive = pcPath("hostile.lzh");
        QFile::remove(archive);
        ASSERT_TRUE(makeRawLzh(archive, {{name, pex}}));
        const IntakeOutcome outcome = takeIn(archive);
        // Each of these is refused as UnsafeName and no app folder is made.
        EXPECT_EQ(outcome.status, Status::UnpackFailed) << name.constData();
        EXPECT_EQ(outcome.unpack.error, UnpackError::UnsafeName) << name.constData();
        EXPECT_FALSE(QFileInfo::exists(setup.baseDir + "hostile")) << name.constData();
    }
}

// A method the reader cannot unpack is named, not called damage; a really
// broken archive still is.
TEST_F(IntakeOperation, AnLzhOfAMethodWeCannotUnpackSaysWhich)
{
    const QByteArray pex = image("Old");
    // Each method at header levels 0 and 2: the failure is UnsupportedMethod and the detail is the
    // method's own text, never Damaged.
    for (const QByteArray& method : {QByteArray("-lh1-"), QByteArray("-lh4-"), QByteArray("-lz5-"),
                                     QByteArray("-lzs-"), QByteArray("-pm2-")}) {
        for (const int level : {0, 2}) {
            const QString archive = pcPath(QStringLiteral("old.lzh"));
            QFile::remove(archive);
            ASSERT_TRUE(makeRawLzh(archive, {{"OLD.PEX", pex}}, {}, {}, -1, level, method));
            const IntakeOutcome outcome = takeIn(archive);
            const std::string what = method.toStdString() + " level " + std::to_string(level);
            EXPECT_EQ(outcome.status, Status::UnpackFailed) << what;
            EXPECT_EQ(outcome.unpack.error, UnpackError::UnsupportedMethod) << what;
            EXPECT_EQ(outcome.unpack.detail, QString::fromLatin1(method)) << what;
            EXPECT_FALSE(QFileInfo::exists(setup.baseDir + "old")) << what;
        }
    }
    // Behind a self-extractor's stub too.
    const QString sfx = pcPath("OLDSFX.EXE");
    // An MZ stub of 3002 bytes before the archive; the reader still finds the entry and reports
    // its method.
    ASSERT_TRUE(makeRawLzh(sfx, {{"OLD.PEX", pex}}, QByteArray("MZ") + QByteArray(3000, 'x'), {}, -1, 1, "-lh1-"));
    EXPECT_EQ(takeIn(sfx).unpack.detail, "-lh1-");
    // A CRC that fails is damage.
    const QString broken = pcPath("broken.lzh");
    ASSERT_TRUE(makeRawLzh(broken, {{"OLD.PEX", pex}}, {}, "OLD.PEX"));
    EXPECT_EQ(takeIn(broken).unpack.error, UnpackError::Damaged);
}
