#pragma once
// A base directory, a program directory and a device software directory of the
// test's own, with the app collection, icon list and settings reset.
#include "app/form1.h"
#include "common/globals.h"
#include "common/ini.h"
#include "common/paths.h"
#include "library/softinfo.h"
#include "pexwriter.h"
#include "support/fakeui.h"
#include "support/programstate.h"
#include "support/testfiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class LibraryFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(base.isValid() && program.isValid() && piece.isValid());
        ResetProgramState(program);
        ResetLibraryState(base, piece);
    }
    void TearDown() override
    {
        SetProgramDirForTesting(QString());
        ResetGlobals();
    }

    // A path below the base directory, written with slashes.
    QString at(const QString& rel) const { return BaseDir + NativeSeparators(rel); }
    void pex(const QString& rel, const QString& title, int shade = 3, qint64 body = 0)
    {
        WriteFile(at(rel), MakePex(title, MakeIconBlock([=](int, int) { return shade; }), body));
    }
    void text(const QString& rel, const QByteArray& bytes) { WriteFile(at(rel), bytes); }

    QTemporaryDir base;
    QTemporaryDir program;
    QTemporaryDir piece;
    FakeUi ui;
};
