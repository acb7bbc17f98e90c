#pragma once
// What the backup dialog remembers in the settings file's [BACKUP] section.
#include <QString>

struct Settings;

struct BackupOptions {
    bool skipStartup = true;   // OPT1: a restore leaves startup.pex out
    bool clearDevice = true;   // OPT2: a restore first clears the device (but startup.pex)
    bool clearFolder = true;   // OPT3: a backup first clears the folder
    QString folder;            // DIR, with a trailing separator
};

// The stored options; missing ones take their defaults (ticked, and the base
// directory's SYSTEM/BACKUP/ folder). A value that is no number counts as ticked.
BackupOptions readBackupOptions(const Settings& settings);
// Whether the settings file took them; the caller tells the user.
bool writeBackupOptions(const Settings& settings, const BackupOptions& options);
