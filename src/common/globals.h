#pragma once
// Program-wide values set at start-up and read throughout the program.
#include <QString>
#include <QStringList>

extern QString IniPath;       // MOKUREN.INI beside the program
extern QString PieceIniPath;  // PIECEKTZ.INI, set by pceInit
extern QString BaseDir;       // base directory of the app library, with a trailing separator
extern QString PieceDir;      // the device software's directory, as entered
extern QString DefIconPath;   // default app icon under PieceDir
extern QStringList AppPatterns;  // "*.MKI", "*.PFS", "*.PEX"
extern QString DlgResult;     // answer of a modal dialog to its caller

// Back to the state before start-up.
void ResetGlobals();
