/*
 * Checks how a command line is read into an answer for the terminal and a screenshot file name,
 * and that the version and caption texts are built from the project's version. It also runs both
 * built programs with no display and checks that each prints its help and version and then exits.
 * The table-driven tests put the joined argument list into every failure message, so a failure
 * names the row it came from.
 */
#include "app/commandline.h"
#include "common/pubfnc.h"
#include "support/processrun.h"
#include "support/testfiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// The first argument is the program's name and is not read as an option. Qt's own "-platform
// offscreen" pair is let through without an error, and a "-v" after it still gives the version. An
// empty name after --screenshot counts as missing, the same as giving no name at all.
TEST(CommandLine, WhatIsAnsweredOnTheTerminal)
{
    struct Case {
        QStringList arguments;
        TerminalAnswer answer;
        QString screenshot;
    };
    const Case cases[] = {
        {{"mokuren"}, TerminalAnswer::None, ""},
        {{"mokuren", "--help"}, TerminalAnswer::Help, ""},
        {{"mokuren", "-h"}, TerminalAnswer::Help, ""},
        {{"mokuren", "--version"}, TerminalAnswer::Version, ""},
        {{"mokuren", "-platform", "offscreen", "-v"}, TerminalAnswer::Version, ""},
        {{"mokuren", "--screenshot", "a.png"}, TerminalAnswer::None, "a.png"},
        {{"mokuren", "--screenshot"}, TerminalAnswer::UsageError, ""},
        {{"mokuren", "--screenshot", ""}, TerminalAnswer::UsageError, ""},
        {{"mokuren", "-platform", "offscreen"}, TerminalAnswer::None, ""},  // Qt's own
    };
    for (const Case& c : cases) {
        const CommandLine line = readCommandLine(c.arguments);
        // Each row is checked on both fields, so a help or version answer must also leave
        // screenshotFile empty.
        EXPECT_EQ(line.answer, c.answer) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(line.screenshotFile, c.screenshot) << c.arguments.join(' ').toStdString();
    }
}

TEST(CommandLine, VersionIsTheProjectsVersion)
{
    // Both texts come from the same MOKUREN_PROJECT_VERSION macro. With false, the caption is
    // exactly "MOKUREN Ver " followed by that number, with nothing after it.
    EXPECT_EQ(versionNumberText(), QStringLiteral(MOKUREN_PROJECT_VERSION));
    EXPECT_EQ(captionText(false), QStringLiteral("MOKUREN Ver ") + QStringLiteral(MOKUREN_PROJECT_VERSION));
}

// Both programs answer on a terminal without any display, and exit.
TEST(CommandLine, BothProgramsAnswerHelpAndVersionWithoutADisplay)
{
    // A wanted string only has to appear somewhere in standard output, so neither its order nor
    // the other lines are checked.
    const QString version = QStringLiteral(MOKUREN_PROJECT_VERSION);
    struct Case {
        QString program;
        QStringList arguments;
        QStringList wanted;  // each in the output
    };
    const Case cases[] = {
        {MOKUREN_PATH, {"--version"}, {"mokuren " + version}},
        {MOKUREN_PATH, {"--help"}, {"Usage: mokuren", "--screenshot", "mokuren/MOKUREN.INI", "Program files:"}},
        {PECE_EMU_PATH, {"--version"}, {"pece-emu " + version}},
        {PECE_EMU_PATH,
         {"--help"},
         {"--image", "pece-emu/flash.img", "default 128", "default 96", "default 1.20", "1.5 means 1.50"}},
    };
    for (const Case& c : cases) {
        const ProcessOutcome run = runWithoutDisplay(c.program, c.arguments);
        const std::string what = (c.program + " " + c.arguments.join(' ')).toStdString();
        // ASSERT stops the test at the first program that did not finish, since its exit code and
        // output would not be meaningful.
        ASSERT_TRUE(run.finished) << what;
        // Standard error is printed with a wrong exit code to show why the program failed.
        EXPECT_EQ(run.exitCode, 0) << what << "\n" << run.err.toStdString();
        for (const QString& w : c.wanted)
            EXPECT_TRUE(run.out.contains(w)) << what << " lacks " << w.toStdString() << ":\n" << run.out.toStdString();
    }
}

TEST(CommandLine, ScreenshotWithoutAFileIsAUsageError)
{
    const ProcessOutcome run = runWithoutDisplay(MOKUREN_PATH, {"--screenshot"});
    ASSERT_TRUE(run.finished);
    // Status 2 separates this usage error from the 0 that help and version exit with, and its
    // message goes to standard error.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("--screenshot needs a file name")) << run.err.toStdString();
}
