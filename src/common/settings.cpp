/*
 * Works out where MOKUREN.INI and the install record lie, and reads from them the base directory,
 * device library and device software folder. defaultIconPath is left empty here;
 * defaultIconPathFor derives it from pieceDir.
 */
#include "common/settings.h"

#include "common/ini.h"
#include "common/paths.h"
#include "common/settingkeys.h"

#include <QFileInfo>

QString settingsFilePath()
{
    // Beside the program when it is already there and may be written (portable
    // use, a file carried over from Windows); otherwise the user's own.
    const QString beside = withTrailingSeparator(executableDir()) + QStringLiteral("MOKUREN.INI");
    const QFileInfo file(beside);
    // Both the file and its folder must be writable.
    if (file.isFile() && file.isWritable() && (file.permissions() & QFileDevice::WriteOwner) &&
        QFileInfo(file.absolutePath()).isWritable())
        return beside;
    return platformDir(QStringLiteral("WIN")) + kSep + QStringLiteral("mokuren") + kSep + QStringLiteral("MOKUREN.INI");
}

Settings readSettings()
{
    Settings settings;
    settings.iniPath = settingsFilePath();
    settings.installRecordPath = platformDir(QStringLiteral("WIN")) + kSep + QStringLiteral("PIECEKTZ.INI");
    // A missing key gives the empty default, so an unset folder is an empty string.
    settings.baseDir = readIni(settingkeys::kBaseDir.section, settingkeys::kBaseDir.key, QString(), settings.iniPath);
    settings.deviceLibrary = readIni(settingkeys::kDeviceLibrary.section, settingkeys::kDeviceLibrary.key, QString(), settings.iniPath);
    settings.pieceDir = readIni(settingkeys::kPieceDir.section, settingkeys::kPieceDir.key, QString(), settings.installRecordPath);
    return settings;
}

QString defaultIconPathFor(const QString& pieceDir)
{
    // Plain concatenation: pieceDir must already end in a separator.
    return pieceDir + QStringLiteral("APP") + kSep + QStringLiteral("MENU2") + kSep + QStringLiteral("P.PID");
}
