#pragma once
// The files that make up an app, and the space they take on the device.
#include <QString>
#include <QStringList>

class AppListModel;

inline constexpr qint64 kSectorBytes = 4096;

// Lists a favourite's apps, in its order. Entries whose app is not loaded (its
// files are gone) and second entries for one app are left out.
void GetFSI(AppListModel& list, const QString& Key);

// The file set of the app under key: full paths joined by CR LF (no final CR
// LF), with RT increased by its count as the install file gives it.
QString GetSendList(const QString& key, int& RT);
// The file set as a list, read from GetSendList's text and count.
QStringList SendListPaths(const QString& text, int RT);
// The file set of the app under key as a list.
QStringList GetSendPaths(const QString& key);
// Bytes the file set takes on the device in whole sectors; -1 when a file is missing.
qint64 GetFilesSize(const QString& key);
