/*
 * Tests which targets shellOpen passes on: with a FakeUi in scope, each accepted target is
 * recorded once in ui.opened and a refused one adds nothing. Web and mail addresses need a
 * non-empty rest after the scheme, whose case does not matter; other schemes are refused. Local
 * documents and folders that exist are opened, while executables, .exe and .desktop files and
 * missing paths are refused.
 */
#include "common/shellopen.h"
#include "support/fakeui.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ShellOpen, WebAndMailAddressesOnly)
{
    struct Case {
        const char* target;
        bool opens;
    } cases[] = {
        {"http://example.com/", true},     {"https://example.com/a?b", true}, {"ftp://example.com/x", true},
        {"mailto:someone@example.com", true}, {"HTTP://EXAMPLE.COM", true},
        {"javascript:alert(1)", false},    {"file:///bin/sh", false},          {"smb://host/share", false},
        {"http://", false},                {"mailto:", false},                 {"", false},
    };
    for (const Case& c : cases) {
        // A fresh FakeUi for each case, so the count belongs to that target alone.
        FakeUi ui;
        EXPECT_EQ(shellOpen(c.target), c.opens) << c.target;
        EXPECT_EQ(ui.opened.size(), c.opens ? 1u : 0u) << c.target;
    }
}

TEST(ShellOpen, ExistingDocumentsAndFoldersButNoPrograms)
{
    QTemporaryDir dir;
    QString root = dirWithSeparator(dir);
    writeBytes(root + "readme.txt", "hello");
    writeBytes(root + "tool", "#!/bin/sh\n");
    QFile::setPermissions(root + "tool", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    writeBytes(root + "setup.exe", "MZ");
    writeBytes(root + "run.desktop", "[Desktop Entry]");

    FakeUi ui;
    EXPECT_TRUE(shellOpen(root + "README.TXT"));
    EXPECT_TRUE(shellOpen(root));
    EXPECT_FALSE(shellOpen(root + "tool"));
    EXPECT_FALSE(shellOpen(root + "setup.exe"));
    EXPECT_FALSE(shellOpen(root + "run.desktop"));
    EXPECT_FALSE(shellOpen(root + "missing.txt"));
    ASSERT_EQ(ui.opened.size(), 2u);
    // The URL carries the name as spelled on disk, not the upper-case one asked for.
    EXPECT_EQ(ui.opened[0], QUrl::fromLocalFile(root + "readme.txt"));
    EXPECT_TRUE(ui.opened[1].isLocalFile());
}
