/*
 * Defines the program-wide paths and values and clears every one back to empty.
 */
#include "common/globals.h"

QString IniPath;
QString PieceIniPath;
QString BaseDir;
QString PieceDir;
QString DefIconPath;
QStringList AppPatterns;
QString DlgResult;

void ResetGlobals()
{
    IniPath.clear();
    PieceIniPath.clear();
    BaseDir.clear();
    PieceDir.clear();
    DefIconPath.clear();
    AppPatterns.clear();
    DlgResult.clear();
}
