#pragma once
// The state a test starts from: no parsed files, the settings file in
// `program` (which a ProgramFolder guard makes the program's folder).
#include "common/settings.h"

#include <QTemporaryDir>

// Settings with the settings file in program (whether or not it exists yet)
// and the install record in the configuration folder, no folders set.
Settings resetProgramState(const QTemporaryDir& program);
// The same settings with the app library in base and the device software in piece.
Settings librarySettings(const Settings& settings, const QTemporaryDir& base, const QTemporaryDir& piece);
