#include "common/settings.h"

#include "common/ini.h"
#include "common/paths.h"

Settings readSettings()
{
    Settings settings;
    settings.iniPath = withTrailingSeparator(executableDir()) + QStringLiteral("MOKUREN.INI");
    settings.installRecordPath = platformDir(QStringLiteral("WIN")) + kSep + QStringLiteral("PIECEKTZ.INI");
    settings.baseDir = readIni(QStringLiteral("MAIN"), QStringLiteral("DIR"), QString(), settings.iniPath);
    settings.pieceDir = readIni(QStringLiteral("PIECE"), QStringLiteral("DIR"), QString(), settings.installRecordPath);
    return settings;
}

QString defaultIconPathFor(const QString& pieceDir)
{
    return pieceDir + QStringLiteral("APP") + kSep + QStringLiteral("MENU2") + kSep + QStringLiteral("P.PID");
}
