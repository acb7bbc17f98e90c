#pragma once
// The settings read at start-up, as one value handed to whoever needs them.
#include <QString>

struct Settings {
    QString iniPath;            // MOKUREN.INI
    QString installRecordPath;  // PIECEKTZ.INI, the device software's install record
    QString baseDir;            // the app library's base directory, with a trailing separator
    QString pieceDir;           // the device software's folder, as entered
    QString defaultIconPath;    // the device software's default app icon, worked out once at start-up
    QString deviceLibrary;      // the real device's library, for pece-bridge; empty: the virtual device
};

// MOKUREN.INI beside the program when it exists there and may be written;
// otherwise in the user's configuration folder, under mokuren/.
QString settingsFilePath();

// The settings file and the install record in the configuration directory,
// with the two folders they hold (empty when unset).
Settings readSettings();

// pieceDir followed at once by APP/MENU2/P.PID: a folder entered without its
// trailing separator runs into "APP".
QString defaultIconPathFor(const QString& pieceDir);
