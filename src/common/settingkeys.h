#pragma once
// Every section and key the program keeps in its settings files, spelled once:
// the files are shared with older versions and with the device software, so a
// name written twice could drift apart.
#include <QString>
#include <QStringList>

struct SettingKey {
    QString section;
    QString key;
};

namespace settingkeys {

// MOKUREN.INI's own sections; a favourite may not take one of their names.
inline const QString kMainSection = QStringLiteral("MAIN");
inline const QString kWindowSection = QStringLiteral("WINDOW");
inline const QString kBackupSection = QStringLiteral("BACKUP");
inline const QString kDeviceSection = QStringLiteral("DEVICE");
inline const QString kFavouritesSection = QStringLiteral("Favorite");
inline const QStringList kOwnSections{kMainSection, kWindowSection, kBackupSection, kDeviceSection,
                                      kFavouritesSection};

inline const SettingKey kBaseDir{kMainSection, QStringLiteral("DIR")};
// The old base the favourites' carry-over last offered to move from.
inline const SettingKey kCarryOverAsked{kMainSection, QStringLiteral("CARRYASKED")};
inline const SettingKey kDeviceLibrary{kDeviceSection, QStringLiteral("LIBRARY")};

inline const SettingKey kBackupFolder{kBackupSection, QStringLiteral("DIR")};
inline const SettingKey kBackupSkipStartup{kBackupSection, QStringLiteral("OPT1")};
inline const SettingKey kBackupClearDevice{kBackupSection, QStringLiteral("OPT2")};
inline const SettingKey kBackupClearFolder{kBackupSection, QStringLiteral("OPT3")};
inline const SettingKey kBackupDated{kBackupSection, QStringLiteral("DATED")};
inline const SettingKey kBackupKeep{kBackupSection, QStringLiteral("KEEP")};

// PIECEKTZ.INI, the device software's install record.
inline const SettingKey kPieceDir{QStringLiteral("PIECE"), QStringLiteral("DIR")};

}  // namespace settingkeys
