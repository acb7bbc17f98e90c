#pragma once
// A program directory and a configuration directory of the test's own, with
// the program-wide values and the INI cache reset around each test.
#include "common/ini.h"
#include "common/paths.h"
#include "common/settings.h"
#include "ui/support/fakeui.h"
#include "support/testfiles.h"
#include "support/testhooks.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(programDir.isValid());
        ASSERT_TRUE(configDir.isValid());
        clearIniCache();
    }

    QString mokurenIni() const { return dirWithSeparator(programDir) + "MOKUREN.INI"; }
    QString piecektzIni() const { return dirWithSeparator(configDir) + "PIECEKTZ.INI"; }
    void writeSettings(const QString& base, const QString& piece)
    {
        if (!base.isEmpty())
            writeBytes(mokurenIni(), ("[MAIN]\r\nDIR=" + base + "\r\n").toUtf8());
        if (!piece.isEmpty())
            writeBytes(piecektzIni(), ("[PIECE]\r\nDIR=" + piece + "\r\n").toUtf8());
    }
    QStringList filesIn(const QTemporaryDir& dir) const
    {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    }

    // What start-up reads from the test's folders.
    Settings startSettings() const { return readSettings(); }

    QTemporaryDir programDir;
    ProgramFolder programFolder{programDir};
    QTemporaryDir configDir;
    EnvironmentValue config{"XDG_CONFIG_HOME", configDir.path().toLocal8Bit()};
    FakeUi ui;
};
