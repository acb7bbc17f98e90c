// cmake --install into a temporary prefix, then the installed programs run
// from there, without a display, as a user's would after `sudo cmake --install`.
#include "support/processrun.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class Install : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(prefix.isValid() && home.isValid());
        const ProcessOutcome install =
            runWithoutDisplay(CMAKE_COMMAND_PATH, {"--install", MOKUREN_BUILD_DIR, "--prefix", prefix.path()}, {}, 60000);
        ASSERT_TRUE(install.finished);
        ASSERT_EQ(install.exitCode, 0) << install.out.toStdString() << install.err.toStdString();
    }
    QString installed(const QString& relative) const { return prefix.path() + "/" + relative; }

    QTemporaryDir prefix;
    QTemporaryDir home;
};

}  // namespace

TEST_F(Install, EverythingLandsInItsPlace)
{
    for (const char* file : {"bin/mokuren", "bin/pece-emu", "bin/pece", "bin/pece-bridge", "share/man/man1/pece.1.gz",
                             "share/man/man1/pece-bridge.1.gz", "share/mokuren/x.pid",
                             "share/mokuren/exec.srf", "share/applications/mokuren.desktop",
                             "share/icons/hicolor/48x48/apps/mokuren.png", "share/icons/hicolor/256x256/apps/mokuren.png",
                             "share/man/man1/mokuren.1.gz", "share/man/man1/pece-emu.1.gz", "share/man/man1/pece-bridge.1.gz", "share/doc/mokuren/copyright",
                             "share/doc/mokuren/changelog.gz"})
        EXPECT_TRUE(QFile::exists(installed(file))) << file;
    EXPECT_TRUE(QFileInfo(installed("bin/mokuren")).isExecutable());
    EXPECT_EQ(QImage(installed("share/icons/hicolor/48x48/apps/mokuren.png")).size(), QSize(48, 48));
    const QByteArray desktop = readBytes(installed("share/applications/mokuren.desktop"));
    // The desktop opens archives and program images with it, several at once.
    for (const char* line : {"\nExec=mokuren %F\n", "\nIcon=mokuren\n", "\nType=Application\n", "\nName=MOKUREN\n",
                             "\nMimeType=application/x-lha;application/x-lzh-compressed;application/zip;"
                             "application/x-pece-executable;\n"})
        EXPECT_TRUE(desktop.contains(line)) << line;
    const QByteArray types = readBytes(installed("share/mime/packages/mokuren.xml"));
    EXPECT_TRUE(types.contains("<mime-type type=\"application/x-pece-executable\">")) << types.toStdString();
    EXPECT_TRUE(types.contains("<glob pattern=\"*.pex\"/>"));
    // The man page names the folder this install put the program's files in.
    const ProcessOutcome page = runWithoutDisplay("gzip", {"-dc", installed("share/man/man1/mokuren.1.gz")});
    ASSERT_TRUE(page.finished);
    EXPECT_TRUE(page.out.contains(installed("share/mokuren") + "/x.pid")) << page.out.toStdString();
    EXPECT_FALSE(page.out.contains("@DATADIR@"));
    // The copyright file is in the machine-readable format.
    EXPECT_TRUE(readBytes(installed("share/doc/mokuren/copyright"))
                    .startsWith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"));
    // Nothing of the build's own lands beside the installed programs.
    EXPECT_EQ(QDir(installed("bin")).entryList(QDir::Files), (QStringList{"mokuren", "pece", "pece-bridge", "pece-emu"}));
}

TEST_F(Install, InstalledProgramFindsItsFilesAndStartsHeadless)
{
    const ProcessOutcome help = runWithoutDisplay(installed("bin/mokuren"), {"--help"});
    ASSERT_TRUE(help.finished);
    EXPECT_TRUE(help.out.contains("Program files: " + QDir(installed("share/mokuren")).absolutePath()))
        << help.out.toStdString();
    for (const char* program : {"bin/pece-emu", "bin/pece", "bin/pece-bridge"})
        EXPECT_EQ(runWithoutDisplay(installed(program), {"--version"}).exitCode, 0) << program;

    // A user with settings of their own, no device, no display.
    const QString config = home.path() + "/config";
    const QString base = home.path() + "/apps/";
    const QString piece = home.path() + "/piece/";
    ASSERT_TRUE(QDir().mkpath(config + "/mokuren") && QDir().mkpath(base + "a") && QDir().mkpath(piece));
    writeBytes(config + "/mokuren/MOKUREN.INI", ("[MAIN]\r\nDIR=" + base + "\r\n").toUtf8());
    writeBytes(config + "/PIECEKTZ.INI", ("[PIECE]\r\nDIR=" + piece + "\r\n").toUtf8());
    writeBytes(base + "a/a.mki", "[INSTALL]\r\nTITLE=a\r\n[FILES]\r\nPEX=a.pex\r\n");  // its image missing: x.pid
    const QProcessEnvironment env = offscreenSession(home.path(), config);
    ASSERT_TRUE(QFileInfo(env.value("XDG_RUNTIME_DIR")).isDir());
    const QString shot = home.path() + "/shot.png";
    const ProcessOutcome run = runWithoutDisplay(installed("bin/mokuren"), {"--screenshot", shot}, env, 30000);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QImage picture(shot);
    EXPECT_GE(picture.width(), 524);
    EXPECT_GE(picture.height(), 404);
    // The settings stayed where they were, nothing was written beside the program.
    EXPECT_EQ(QDir(installed("bin")).entryList(QDir::Files), (QStringList{"mokuren", "pece", "pece-bridge", "pece-emu"}));
}
