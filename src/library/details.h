#pragma once
// What the details panel shows for a clicked app: its rows, its size text and
// whether it can be sent to the device.
#include "device/devicestate.h"

#include <QString>
#include <QStringList>

struct AppRecord;

// "8192bytes (2sectors)"; a size of -1 (a missing file) gives "-1bytes (0sectors)".
QString sizeText(qint64 size);

// The app's BIOS text (its leading decimal number, 1.20 read as 1.2) times
// 100 is above the device's BIOS number. Empty or non-numeric texts ask for nothing.
bool biosTooNew(const QString& bios, int deviceBiosNumber);

struct SendCheck {
    bool canSend = false;
    QString text;  // the reason shown in the status bar; empty when it can be sent
    // The reason as a sentence, without the status bar's leading "！".
    QString reason() const { return text.startsWith(u'！') ? text.mid(1) : text; }
};

// The checks in their order: BIOS, invalid files (size 0), files missing
// (size -1), no room (more than freeBytes), no free directory entry for the
// files the device does not hold yet.
SendCheck checkSend(qint64 size, bool biosTooNew, qint64 freeBytes, int newEntries = 0, int freeEntries = 1,
                    int entryLimit = kDeviceDirectoryEntries);

inline const QString kNotConnectedText = QStringLiteral("！P/ECEが接続されていません");
inline const QString kBiosTooNewText = QStringLiteral("！現在のP/ECEのBIOSには対応していません");
inline const QString kInvalidFilesText = QStringLiteral("！ファイルが不正です");
inline const QString kFilesMissingText = QStringLiteral("！一部のファイルが見つかりません");
inline const QString kNoRoomText = QStringLiteral("！空き容量が足りません");
// The device's directory is full: limit is how many files it holds at most.
QString noEntryText(int limit);

// The details rows in their order: captions, and the record field a double-click opens.
enum class DetailsLink { None, Web, Mail };
struct DetailsRow {
    QString caption;
    DetailsLink link = DetailsLink::None;
};
const QList<DetailsRow>& detailsRows();

// The device as last read, as the checks see it.
struct DeviceSeen {
    bool connected = false;
    int biosNumber = 0;
    qint64 freeBytes = 0;
    // The files it holds: a file sent under a name the device holds replaces
    // that file and takes no new directory entry.
    int fileCount = 0;
    QStringList fileNames;
    int entryLimit = kDeviceDirectoryEntries;  // the files its directory holds at most, as the device says
};

// Everything the panel shows for one app against the device as last read.
struct AppDetails {
    QStringList values;  // one for each of detailsRows()
    QString comment;
    SendCheck send;
    bool hasReadme = false;
};
// Without a device the check says so, not that the BIOS or the room falls short.
// Files outside baseDir (or outside the app's folder, for an app kept elsewhere) count as missing.
AppDetails describeApp(const AppRecord& app, const DeviceSeen& device, const QString& baseDir);
