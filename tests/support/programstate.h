#pragma once
// The program-wide state a test starts from: nothing set, no parsed files,
// the program running from `program` with its settings file there.
#include <QTemporaryDir>

void ResetProgramState(const QTemporaryDir& program);
// What the library needs besides: base and device software folders, patterns,
// an empty collection and icon list.
void ResetLibraryState(const QTemporaryDir& base, const QTemporaryDir& piece);
