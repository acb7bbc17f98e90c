#pragma once
// Filling the app library and the app list from the favourites and the base
// directory.
#include <QString>
#include <QStringList>

class AppLibrary;
class AppListModel;
class AppReader;

// The install file patterns, in the order a folder's files are read.
QStringList appPatterns();

// Walks root depth-first and lists every app the library does not hold yet.
// "SYSTEM" folders and hidden entries are skipped.
void scanLibrary(AppLibrary& library, AppListModel& list, const QString& root, const AppReader& reader);
// Reads the app files of one folder (a path ending in a separator), the
// folder's files already listed.
void scanFolder(AppLibrary& library, AppListModel& list, const QString& folder, const QStringList& files,
                const AppReader& reader);
