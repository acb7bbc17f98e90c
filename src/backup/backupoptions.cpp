/*
 * Reads and writes the backup dialog's options in the settings INI file at Settings.iniPath, under
 * the section and key pairs from settingkeys. The three yes/no options are read through ticked and
 * written as "1" or "0". The folder is a plain string that falls back to SYSTEM/BACKUP under the
 * base directory.
 */
#include "backup/backupoptions.h"

#include "common/ini.h"
#include "common/paths.h"
#include "common/settingkeys.h"
#include "common/settings.h"

namespace {

bool ticked(const Settings& settings, const SettingKey& key)
{
    bool number = false;
    const int value = readIni(key.section, key.key, QStringLiteral("1"), settings.iniPath).trimmed().toInt(&number);
    // A missing key reads as "1", and text that is no number also counts as ticked. Only a number
    // equal to 0, such as " 0 " after trimming, unticks.
    return !number || value != 0;
}

}  // namespace

BackupOptions readBackupOptions(const Settings& settings)
{
    BackupOptions options;
    options.skipStartup = ticked(settings, settingkeys::kBackupSkipStartup);
    options.clearDevice = ticked(settings, settingkeys::kBackupClearDevice);
    options.clearFolder = ticked(settings, settingkeys::kBackupClearFolder);
    const QString fallback = settings.baseDir + QStringLiteral("SYSTEM") + kSep + QStringLiteral("BACKUP") + kSep;
    options.folder = readIni(settingkeys::kBackupFolder.section, settingkeys::kBackupFolder.key, fallback, settings.iniPath);
    return options;
}

bool writeBackupOptions(const Settings& settings, const BackupOptions& options)
{
    auto state = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    return IniEdit(settings.iniPath)
        .set(settingkeys::kBackupSkipStartup.section, settingkeys::kBackupSkipStartup.key, state(options.skipStartup))
        .set(settingkeys::kBackupClearDevice.section, settingkeys::kBackupClearDevice.key, state(options.clearDevice))
        .set(settingkeys::kBackupClearFolder.section, settingkeys::kBackupClearFolder.key, state(options.clearFolder))
        .set(settingkeys::kBackupFolder.section, settingkeys::kBackupFolder.key, options.folder)
        .commit();
}
