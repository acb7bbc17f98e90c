/*
 * Checks, in temporary folders, how the intake code finds a readme for a program image and how it
 * sorts dropped files by extension. Each readme case builds a fresh tree below an app folder, with
 * a readme.txt placed one level above that folder. It expects either a path relative to the
 * image's folder or an empty string.
 */
#include "common/ini.h"
#include "common/search.h"
#include "intake/appintake.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(Readme, NamesTriedInOrderDepthFirstFromTheImage)
{
    struct Case {
        QStringList files;  // below the image's folder
        const char* found;
    } cases[] = {
        {{"sub/readme.txt", "README.HTML", "game.txt"}, "./sub/readme.txt"},  // readme.txt first, through every folder
        {{"readme.htm", "game.txt"}, "./readme.htm"},
        {{"game.html", "notes.txt"}, "./game.html"},
        {{"b/notes.txt", "a/other.txt"}, "./a/other.txt"},
        {{"z.htm", "docs/manual.html"}, "./docs/manual.html"},
        {{"picture.bmp"}, ""},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString root = dirWithSeparator(dir) + "app/";
        writeBytes(root + "game.pex", "p");
        // This file sits in the parent of the image's folder. The empty result of the last case
        // shows the search never climbs there.
        writeBytes(dirWithSeparator(dir) + "readme.txt", "above the image: never found");
        for (const QString& f : c.files)
            writeBytes(root + f, "r");
        // The case's file list goes into the failure message, so a failing row can be told apart.
        EXPECT_EQ(findReadme(root + "game.pex"), QString::fromLatin1(c.found)) << c.files.join(' ').toStdString();
    }
}

TEST(Readme, LinkLoopsAreWalkedOnce)
{
    QTemporaryDir dir;
    const QString root = dirWithSeparator(dir);
    writeBytes(root + "app/game.pex", "p");
    QDir().mkpath(root + "app/a");
    // The link points back at app itself, so every pass through it would lead into app again.
    ASSERT_TRUE(QFile::link(root + "app", root + "app/a/loop"));
    EXPECT_EQ(findReadme(root + "app/game.pex"), "");
    // A readme added after the loop, in a folder sorting after a, is still found, so the loop does
    // not end the walk early.
    writeBytes(root + "app/zz/last.txt", "t");
    EXPECT_EQ(findReadme(root + "app/game.pex"), "./zz/last.txt");
    EXPECT_EQ(searchFile(root + "app", "nothing.txt"), "");
}

TEST(IntakeKinds, ByExtensionWithoutCase)
{
    EXPECT_EQ(intakeKindOf("/x/a.Lzh"), IntakeKind::Archive);
    EXPECT_EQ(intakeKindOf("/x/a.zip"), IntakeKind::Archive);
    EXPECT_EQ(intakeKindOf("/x/a.EXE"), IntakeKind::Archive);
    EXPECT_EQ(intakeKindOf("/x/a.mki"), IntakeKind::AppFile);
    EXPECT_EQ(intakeKindOf("/x/a.PfS"), IntakeKind::AppFile);
    EXPECT_EQ(intakeKindOf("/x/a.pex"), IntakeKind::AppFile);
    EXPECT_EQ(intakeKindOf("/x/a.txt"), IntakeKind::Other);
    EXPECT_EQ(intakeKindOf("/x/lzh"), IntakeKind::Other);
    // Only the last suffix is dropped: Game.v2.LZH gives the folder Game.v2 under the given base,
    // whatever folder the archive came from.
    EXPECT_EQ(appFolderFor("/anywhere/Game.v2.LZH", "/base/"), "/base/Game.v2/");
}
