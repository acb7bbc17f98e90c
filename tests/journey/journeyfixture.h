#pragma once
// The main window over a base directory of apps, with a real virtual device.
#include "app/form1.h"
#include "common/globals.h"
#include "common/ini.h"
#include "common/paths.h"
#include "device/clock.h"
#include "device/ism.h"
#include "device/pieceif.h"
#include "library/applistmodel.h"
#include "library/softinfo.h"
#include "pexwriter.h"
#include "support/emulator.h"
#include "support/fakeui.h"
#include "support/programstate.h"
#include "support/testfiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

class Journey : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(base.isValid() && program.isValid());
        ResetProgramState(program);
        ResetLibraryState(base, program);
        pceInit();
        PceVer = {};
        DirInfo = {};
        PceFiles.clear();
        SetIsmReplyTimeout(1500);
    }
    void TearDown() override
    {
        SetIsmReplyTimeout(3000);
        SetProgramDirForTesting(QString());
        ResetGlobals();
    }

    QString at(const QString& rel) const { return BaseDir + NativeSeparators(rel); }
    void pex(const QString& rel, const QString& title, qint64 body = 0)
    {
        WriteFile(at(rel), MakePex(title, MakeIconBlock([](int x, int y) { return (x + y) % 4; }), body));
    }
    void text(const QString& rel, const QByteArray& bytes) { WriteFile(at(rel), bytes); }

    // What start-up does for the window.
    void openWindow()
    {
        form.TV1_Init();
        form.LV1_Init();
        form.GetPieceFiles();
        form.SelectTreeNode("default");
        form.NowTree = "default";
        form.GetSoftList(QString());
    }
    // Clicks the app with this key as the user would.
    void click(const QString& key)
    {
        ASSERT_TRUE(form.SelectApp(key)) << key.toStdString();
        form.ListView1_ItemClick(key);
    }
    QString detail(int row) const { return form.ListView3->topLevelItem(row)->text(1); }
    QStringList listed() const { return form.ListView1Items->keys(); }
    QStringList deviceNames() const { return emu.fileNames(); }

    EmulatorProcess emu;
    QTemporaryDir base;
    QTemporaryDir program;
    FakeUi ui;
    Form1 form;
};
