#include "common/settings.h"

#include "common/ini.h"
#include "common/paths.h"

Settings readSettings()
{
    Settings settings;
    settings.iniPath = AddSep(ProgramDir()) + QStringLiteral("MOKUREN.INI");
    settings.installRecordPath = GetWinDir(QStringLiteral("WIN")) + kSep + QStringLiteral("PIECEKTZ.INI");
    settings.baseDir = GetIni(QStringLiteral("MAIN"), QStringLiteral("DIR"), QString(), settings.iniPath);
    settings.pieceDir = GetIni(QStringLiteral("PIECE"), QStringLiteral("DIR"), QString(), settings.installRecordPath);
    return settings;
}

QString defaultIconPathFor(const QString& pieceDir)
{
    return pieceDir + QStringLiteral("APP") + kSep + QStringLiteral("MENU2") + kSep + QStringLiteral("P.PID");
}
