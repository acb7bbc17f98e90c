#pragma once
// The rules a send must pass against the device as last read: its BIOS, the
// files' size, the device's room and free directory entries. An app from the
// library is put to them in transfer/appcheck.
#include "device/devicesnapshot.h"

#include <QString>

// The app's BIOS text (its leading decimal number, 1.20 read as 1.2) times
// 100 is above the device's BIOS number. Empty or non-numeric texts ask for nothing.
bool biosTooNew(const QString& bios, int deviceBiosNumber);

struct SendCheck {
    bool canSend = false;
    QString text;           // the reason shown in the status bar; empty when it can be sent
    bool connected = true;  // false: nothing speaks against the app but the missing device
    // Which check failed, for what the user can do about it.
    enum class Problem { None, NotConnected, BiosTooNew, InvalidFiles, FilesMissing, NoRoom, NoEntry };
    Problem problem = Problem::None;
    qint64 sectorsShort = 0;  // NoRoom: how many more sectors the files need
    // The reason as a sentence, without the status bar's leading "！"; no room
    // says how much more is needed: "空き容量が足りません（あと 12 セクタ）".
    QString reason() const;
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
// How many more sectors the files need: "（あと 12 セクタ）".
QString sectorsShortText(qint64 sectorsShort);
// The device's directory is full: limit is how many files it holds at most.
QString noEntryText(int limit);

// Whether any of an app's listed paths is on the device by the name it is
// sent under, without looking at the PC's files: the cheap first look for a
// long list.
bool anyNameOnDevice(const QStringList& paths, const DeviceSnapshot& device);
