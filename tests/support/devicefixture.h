#pragma once
// A program directory, a PC folder and a real virtual device for each test.
#include "common/ini.h"
#include "common/paths.h"
#include "device/clock.h"
#include "device/linkprotocol.h"
#include "device/devicelink.h"
#include "support/emulator.h"
#include "support/programstate.h"
#include "support/testhooks.h"
#include "support/testfiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class DeviceFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.isValid() && pc.isValid());
        resetProgramState(program);
    }
    // A PC file of the test's own.
    QString pcFile(const QString& name, const QByteArray& bytes)
    {
        QString path = dirWithSeparator(pc) + name;
        writeBytes(path, bytes);
        return path;
    }
    QStringList deviceNames() const { return emu.fileNames(); }

    EmulatorProcess emu;
    DeviceLink link{1500};  // a device that stops answering is given up sooner than in use
    QTemporaryDir program;
    ProgramFolder programFolder{program};
    QTemporaryDir pc;
};
