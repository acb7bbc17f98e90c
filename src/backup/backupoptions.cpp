#include "backup/backupoptions.h"

#include "common/ini.h"
#include "common/paths.h"
#include "common/settings.h"

namespace {

const QString kSection = QStringLiteral("BACKUP");

bool ticked(const Settings& settings, const QString& key)
{
    bool number = false;
    const int value = readIni(kSection, key, QStringLiteral("1"), settings.iniPath).trimmed().toInt(&number);
    return !number || value != 0;
}

}  // namespace

BackupOptions readBackupOptions(const Settings& settings)
{
    BackupOptions options;
    options.skipStartup = ticked(settings, QStringLiteral("OPT1"));
    options.clearDevice = ticked(settings, QStringLiteral("OPT2"));
    options.clearFolder = ticked(settings, QStringLiteral("OPT3"));
    const QString fallback = settings.baseDir + QStringLiteral("SYSTEM") + kSep + QStringLiteral("BACKUP") + kSep;
    options.folder = readIni(kSection, QStringLiteral("DIR"), fallback, settings.iniPath);
    return options;
}

bool writeBackupOptions(const Settings& settings, const BackupOptions& options)
{
    auto state = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    return IniEdit(settings.iniPath)
        .set(kSection, QStringLiteral("OPT1"), state(options.skipStartup))
        .set(kSection, QStringLiteral("OPT2"), state(options.clearDevice))
        .set(kSection, QStringLiteral("OPT3"), state(options.clearFolder))
        .set(kSection, QStringLiteral("DIR"), options.folder)
        .commit();
}
