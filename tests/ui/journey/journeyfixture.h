#pragma once
// The main window over a base directory of apps, with a real virtual device.
#include "ui/app/mainwindow.h"
#include "common/ini.h"
#include "common/paths.h"
#include "device/clock.h"
#include "device/devicelink.h"
#include "ui/device/devicepanel.h"
#include "ui/favorites/applistmenu.h"
#include "ui/favorites/favouritestree.h"
#include "library/applistmodel.h"
#include "ui/library/applistview.h"
#include "ui/library/detailspanel.h"
#include "pexwriter.h"
#include "support/emulator.h"
#include "support/librarydevice.h"
#include "ui/support/fakeui.h"
#include "support/programstate.h"
#include "support/testhooks.h"
#include "support/testfiles.h"

#include <QDir>
#include <QScreen>
#include <QTest>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <memory>

class Journey : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(base.isValid() && program.isValid());
        settings = librarySettings(resetProgramState(program), base, program);
        beforeWindow();
        window = std::make_unique<MainWindow>(settings);
        window->setDeviceLink(link);
    }
    void TearDown() override { window.reset(); }
    // The settings are in place, the window is not made yet.
    virtual void beforeWindow() {}

    QString at(const QString& rel) const { return settings.baseDir + nativeSeparators(rel); }
    void pex(const QString& rel, const QString& title, qint64 body = 0)
    {
        writeFile(at(rel), makePex(title, makeIconBlock([](int x, int y) { return (x + y) % 4; }), body));
    }
    void text(const QString& rel, const QByteArray& bytes) { writeFile(at(rel), bytes); }
    FavouritesStore favourites() const { return FavouritesStore(settings.iniPath); }

    // What start-up does for the window.
    void openWindow() { window->populate(); }
    // Opened, shown and active: keys typed go to it.
    void showActiveWindow()
    {
        openWindow();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // Clicks the app with this key as the user would.
    void click(const QString& key)
    {
        ASSERT_TRUE(window->appList()->selectApp(key)) << key.toStdString();
        window->showAppDetails(key);
    }
    // The window on the screen, for the mouse to reach.
    void showOnScreen()
    {
        if (window->isVisible())
            return;
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // Clicks the app with this key with the mouse, on its cell in the app list.
    void mouseClickApp(const QString& key)
    {
        showOnScreen();
        AppListView* list = window->appList();
        const QModelIndex index = list->indexOfKey(key);
        ASSERT_TRUE(index.isValid()) << key.toStdString();
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    }
    // Clicks the tree's node with the mouse.
    void mouseClickNode(const TreeNode& node)
    {
        showOnScreen();
        FavouritesTree* tree = window->favouritesTree();
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if (FavouritesTree::nodeOf(*it) == node) {
                tree->scrollToItem(*it);
                QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(*it).center());
                return;
            }
        FAIL() << "no such node: " << node.favourite.toStdString();
    }
    QString detail(int row) const { return window->detailsPanel()->detailsList()->topLevelItem(row)->text(1); }
    QStringList listed() const { return window->appList()->apps().keys(); }
    QStringList deviceNames() const { return library ? library->fileNames() : emu.fileNames(); }
    // The device of the test: the virtual one, or (with library set) the
    // stand-in library's, which the window reaches through the pece-bridge it starts.
    bool startDevice() { return library ? true : emu.start(); }
    // Every row of the device list, scrolled to, is on the screen as the list
    // draws it: the window's last painting, not a fresh rendering. The window must be shown.
    void expectDeviceRowsDrawn(const std::string& when)
    {
        QTreeWidget* list = window->devicePanel()->deviceFileList();
        EXPECT_EQ(list->topLevelItemCount(), deviceNames().size()) << when;
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            list->scrollToItem(list->topLevelItem(row));
            expectDeviceRowShown(row, when);
        }
    }
    // The row is inside the list's viewport as it stands, and drawn there.
    void expectDeviceRowShown(int row, const std::string& when)
    {
        QTreeWidget* list = window->devicePanel()->deviceFileList();
        QTreeWidgetItem* item = list->topLevelItem(row);
        ASSERT_TRUE(item) << when << ", row " << row;
        QTest::qWait(20);
        const QImage shown = window->screen()->grabWindow(window->winId()).toImage();
        const QPoint origin = list->viewport()->mapTo(window.get(), QPoint(0, 0));
        const QImage fresh = list->viewport()->grab().toImage().convertToFormat(shown.format());
        const QRect rect = list->visualItemRect(item);
        ASSERT_TRUE(list->viewport()->rect().contains(rect))
            << when << ": row " << row << " (" << item->text(0).toStdString() << ") lies outside the list";
        EXPECT_EQ(shown.copy(rect.translated(origin)), fresh.copy(rect))
            << when << ": row " << row << " (" << item->text(0).toStdString() << ") is not drawn";
    }

    EmulatorProcess emu;
    std::unique_ptr<LibraryDevice> library;
    QTemporaryDir base;
    QTemporaryDir program;
    ProgramFolder programFolder{program};
    FakeUi ui;
    Settings settings;
    DeviceLink link{1500};
    std::unique_ptr<MainWindow> window;
};

// The same journey through the virtual device and through a real device's
// library: the window finds the library in its settings and starts pece-bridge
// with it by itself.
enum class Via { Emulator, Library };

class EitherDevice : public Journey, public ::testing::WithParamInterface<Via> {
protected:
    // Which device: the test's parameter, or a fixed one for a fixture of one kind.
    virtual Via via() const { return GetParam(); }
    void beforeWindow() override
    {
        if (via() != Via::Library)
            return;
        library = std::make_unique<LibraryDevice>();
        ASSERT_TRUE(LibraryDevice::placeBridge());
        settings.deviceLibrary = libraryFile;
        ASSERT_TRUE(writeIni("DEVICE", "LIBRARY", settings.deviceLibrary, settings.iniPath));
    }
    void TearDown() override
    {
        Journey::TearDown();
        if (!library)
            return;
        // The window ended the bridge it started, and every call of the
        // library lay in a bracket of its own.
        EXPECT_EQ(bridgeChildren(), 0);
        EXPECT_TRUE(library->calls().filter("VIOLATION").isEmpty()) << library->calls().join('\n').toStdString();
        if (wholeBrackets) {
            EXPECT_TRUE(library->bracketProblem().isEmpty()) << library->bracketProblem().toStdString();
        }
    }
    QString libraryFile = LibraryDevice::library();
    bool wholeBrackets = true;  // false: a call of the library crashed on purpose
    // The device's bytes of one file, whichever device it is.
    QByteArray onDevice(const QString& name) const
    {
        if (library)
            return library->content(name);
        QByteArray bytes;
        auto image = emu.image();
        return image && image->read(name.toLatin1(), bytes) == 0 ? bytes : QByteArray("<absent>");
    }
};

inline std::string viaName(const ::testing::TestParamInfo<Via>& info)
{
    return info.param == Via::Library ? "Library" : "Emulator";
}
