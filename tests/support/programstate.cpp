#include "support/programstate.h"

#include "common/globals.h"
#include "common/ini.h"
#include "common/paths.h"
#include "library/softinfo.h"
#include "support/testfiles.h"

#include <QDir>

void ResetProgramState(const QTemporaryDir& program)
{
    ResetGlobals();
    ClearIniCache();
    SetProgramDirForTesting(QDir::toNativeSeparators(program.path()));
    IniPath = DirWithSep(program) + "MOKUREN.INI";
}

void ResetLibraryState(const QTemporaryDir& base, const QTemporaryDir& piece)
{
    BaseDir = DirWithSep(base);
    PieceDir = DirWithSep(piece);
    DefIconPath = PieceDir + "APP" + kSep + "MENU2" + kSep + "P.PID";
    AppPatterns = {"*.MKI", "*.PFS", "*.PEX"};
    SoftInfos.clear();
    ImageList1.clear();
    NewCurSoft();
}
