/*
 * Builds the Settings each test starts from, with the settings file in the test's own program
 * folder.
 */
#include "support/programstate.h"

#include "common/ini.h"
#include "common/paths.h"
#include "support/testfiles.h"

#include <QDir>

Settings resetProgramState(const QTemporaryDir& program)
{
    // Clearing the cache first keeps readSettings from reusing files parsed by an earlier test.
    clearIniCache();
    Settings settings = readSettings();
    // The tests keep their settings file in their own program folder.
    settings.iniPath = dirWithSeparator(program) + QStringLiteral("MOKUREN.INI");
    settings.baseDir.clear();
    settings.pieceDir.clear();
    return settings;
}

Settings librarySettings(const Settings& settings, const QTemporaryDir& base, const QTemporaryDir& piece)
{
    Settings out = settings;
    out.baseDir = dirWithSeparator(base);
    out.pieceDir = dirWithSeparator(piece);
    // Derived after pieceDir is set, since it follows from it.
    out.defaultIconPath = defaultIconPathFor(out.pieceDir);
    return out;
}
