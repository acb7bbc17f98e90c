#pragma once
// The files that make up an app, and the space they take on the device.
#include "device/sectors.h"

#include <QString>
#include <QStringList>

class AppLibrary;
class AppListModel;
struct AppRecord;

// The app's file set: full paths joined by CR LF (no final CR LF), with count
// increased by its number of files as the install file gives it.
QString fileSetText(const AppRecord& app, int& count);
// The file set as a list, read from fileSetText's text and count.
QStringList fileSetPathsFromText(const QString& text, int count);
// The app's file set as a list.
QStringList fileSetPaths(const AppRecord& app);
// Where the app's files must lie: the base directory when the install file is
// in it, else the install file's own folder.
QString fileSetRoot(const QString& installFile, const QString& baseDir);
// The file set as files on disk, found as the readers find them (letter case
// aside); an entry is empty when its file is missing or lies outside the
// root, which counts as missing.
QStringList fileSetFiles(const AppRecord& app, const QString& baseDir);
// Bytes the file set takes on the device in whole sectors; -1 when a file is missing.
qint64 fileSetDeviceBytes(const AppRecord& app, const QString& baseDir);

// The file set read once, for everything a send or a check needs of it.
struct AppFileSet {
    QStringList paths;   // as the install file lists them
    QStringList files;   // as fileSetFiles finds them: empty for a missing one
    QList<qint64> sizes; // each file's size, -1 for a missing one
    // Bytes in whole sectors, as fileSetDeviceBytes gives them.
    qint64 deviceBytes() const;
    // The bytes of the files found.
    qint64 bytes() const;
};
AppFileSet readAppFileSet(const AppRecord& app, const QString& baseDir);

// How many times an app's install file was read for its file set, since the
// program started: what a send costs, counted.
quint64 fileSetReadCount();
