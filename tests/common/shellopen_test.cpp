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
        FakeUi ui;
        EXPECT_EQ(ShellOpen(c.target), c.opens) << c.target;
        EXPECT_EQ(ui.opened.size(), c.opens ? 1u : 0u) << c.target;
    }
}

TEST(ShellOpen, ExistingDocumentsAndFoldersButNoPrograms)
{
    QTemporaryDir dir;
    QString root = DirWithSep(dir);
    WriteBytes(root + "readme.txt", "hello");
    WriteBytes(root + "tool", "#!/bin/sh\n");
    QFile::setPermissions(root + "tool", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    WriteBytes(root + "setup.exe", "MZ");
    WriteBytes(root + "run.desktop", "[Desktop Entry]");

    FakeUi ui;
    EXPECT_TRUE(ShellOpen(root + "README.TXT"));
    EXPECT_TRUE(ShellOpen(root));
    EXPECT_FALSE(ShellOpen(root + "tool"));
    EXPECT_FALSE(ShellOpen(root + "setup.exe"));
    EXPECT_FALSE(ShellOpen(root + "run.desktop"));
    EXPECT_FALSE(ShellOpen(root + "missing.txt"));
    ASSERT_EQ(ui.opened.size(), 2u);
    EXPECT_EQ(ui.opened[0], QUrl::fromLocalFile(root + "readme.txt"));
    EXPECT_TRUE(ui.opened[1].isLocalFile());
}
