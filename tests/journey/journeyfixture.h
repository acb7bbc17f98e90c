/*
 * Gives each journey test a fresh main window, wired to a device link, with settings built from
 * two temporary folders: one holds the apps and the other stands as the program's folder. SetUp
 * resets the program state before the settings are read, and the helpers write apps below the base
 * directory by relative path. Members are built in declaration order, so programFolder, made from
 * program, must stay declared after it.
 */
#pragma once
// The main window over a base directory of apps, with a real virtual device.
#include "app/mainwindow.h"
#include "common/ini.h"
#include "common/paths.h"
#include "device/clock.h"
#include "device/devicelink.h"
#include "device/devicepanel.h"
#include "favorites/applistmenu.h"
#include "favorites/favouritestree.h"
#include "library/applistmodel.h"
#include "library/applistview.h"
#include "library/detailspanel.h"
#include "pexwriter.h"
#include "support/emulator.h"
#include "support/fakeui.h"
#include "support/programstate.h"
#include "support/testhooks.h"
#include "support/testfiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

class Journey : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(base.isValid() && program.isValid());
        // A failed ASSERT_TRUE in SetUp returns before the window exists, and gtest then skips the
        // test body.
        settings = librarySettings(resetProgramState(program), base, program);
        window = std::make_unique<MainWindow>(settings);
        window->setDeviceLink(link);
    }
    void TearDown() override { window.reset(); }

    // rel is appended to baseDir with no separator added between them.
    QString at(const QString& rel) const { return settings.baseDir + nativeSeparators(rel); }
    void pex(const QString& rel, const QString& title, qint64 body = 0)
    {
        // The icon lambda returns (x + y) % 4, one of the four grey values an icon block holds.
        writeFile(at(rel), makePex(title, makeIconBlock([](int x, int y) { return (x + y) % 4; }), body));
    }
    void text(const QString& rel, const QByteArray& bytes) { writeFile(at(rel), bytes); }
    FavouritesStore favourites() const { return FavouritesStore(settings.iniPath); }

    // What start-up does for the window.
    void openWindow() { window->populate(); }
    // Clicks the app with this key as the user would.
    void click(const QString& key)
    {
        // A fatal failure here returns only from click, not from the test, so the details call is
        // skipped and the test carries on.
        ASSERT_TRUE(window->appList()->selectApp(key)) << key.toStdString();
        window->showAppDetails(key);
    }
    // Reads column 1 of the given row of the details list. Row 0 holds the app's title in the
    // tests that read it.
    QString detail(int row) const { return window->detailsPanel()->detailsList()->topLevelItem(row)->text(1); }
    QStringList listed() const { return window->appList()->apps().keys(); }
    QStringList deviceNames() const { return emu.fileNames(); }

    EmulatorProcess emu;
    QTemporaryDir base;
    QTemporaryDir program;
    ProgramFolder programFolder{program};
    FakeUi ui;
    Settings settings;
    DeviceLink link{1500};
    std::unique_ptr<MainWindow> window;
};
