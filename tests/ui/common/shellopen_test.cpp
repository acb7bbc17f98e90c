/*
 * Checks that shellOpen hands FakeUi only web and mail addresses and existing documents or
 * folders, returning whether it opened anything. Local files are judged by name and content rather
 * than the execute bit, and each refused local path shows one message saying why.
 */
#include "ui/common/shellopen.h"
#include "ui/support/fakeui.h"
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
    // A fresh FakeUi per case keeps the opened count to this target alone.
    for (const Case& c : cases) {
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
    // The file was written as readme.txt, and the opened URL below uses that name, so the
    // requested case does not have to match.
    EXPECT_TRUE(shellOpen(root + "README.TXT"));
    EXPECT_TRUE(shellOpen(root));
    EXPECT_FALSE(shellOpen(root + "tool"));
    EXPECT_FALSE(shellOpen(root + "setup.exe"));
    EXPECT_FALSE(shellOpen(root + "run.desktop"));
    EXPECT_FALSE(shellOpen(root + "missing.txt"));
    // Only the document and the folder open, the folder as a local-file URL.
    ASSERT_EQ(ui.opened.size(), 2u);
    EXPECT_EQ(ui.opened[0], QUrl::fromLocalFile(root + "readme.txt"));
    EXPECT_TRUE(ui.opened[1].isLocalFile());
    // Each refusal says why.
    ASSERT_EQ(ui.shown.size(), 4u);
    // Messages follow the order of refusals, so the first is the executable script and the fourth
    // the missing file.
    EXPECT_EQ(ui.shown[0].text, root + "tool" + QStringLiteral("\r\nはプログラムのため開きません"));
    EXPECT_EQ(ui.shown[3].text, root + "missing.txt" + QStringLiteral("\r\nが見つかりません"));
    EXPECT_EQ(ui.shown[3].icon, MsgIcon::Exclamation);
}

TEST(ShellOpen, WhatAFileIsDecidesNotItsExecuteBit)
{
    QTemporaryDir dir;
    QString root = dirWithSeparator(dir);
    // Every permission bit is set on each file, as on a FAT mount, so only the name and the bytes
    // can decide.
    const auto all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser |
                     QFile::ExeUser;
    struct Case {
        const char* name;
        // A QByteArray keeps embedded zero bytes, which the ELF header built with an explicit
        // length of 6 needs.
        QByteArray bytes;
        bool opens;
    } cases[] = {
        {"readme.txt", "read me", true},  // on a FAT mount every file can be run
        {"manual.html", "<html>", true},
        {"noext", "plain words", true},
        {"a.out", QByteArray("\x7f" "ELF\x02\x01", 6), false},
        {"game.dat", "MZ\x90\x00", false},
        {"script", "#!/usr/bin/env python3\n", false},
        {"run.sh", "echo", false},
    };
    for (const Case& c : cases) {
        writeBytes(root + c.name, c.bytes);
        QFile::setPermissions(root + c.name, all);
        FakeUi ui;
        EXPECT_EQ(shellOpen(root + c.name), c.opens) << c.name;
        EXPECT_EQ(ui.opened.size(), c.opens ? 1u : 0u) << c.name;
        EXPECT_EQ(ui.shown.size(), c.opens ? 0u : 1u) << c.name;
    }
}
