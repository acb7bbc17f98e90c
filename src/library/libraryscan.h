#pragma once
// Building the app collection and the app list from the favourites and the
// base directory.
#include <QString>
#include <QStringList>

class AppListModel;

// The placeholder picture every reset puts into the icon list.
inline const QString kPlaceholderIconKey = QStringLiteral("dmy-01234567890");

// Empties the collection, the icon list (but for the placeholder) and the list.
void ResetAppLibrary(AppListModel& list);
// Loads every favourite's apps into the collection, without list items.
void LoadFavSofts();
// Walks DM (or BaseDir when empty) depth-first and lists every app the
// collection does not hold yet. "SYSTEM" folders and hidden entries are skipped.
void GetSoftList(AppListModel& list, const QString& DM);
// Reads the app files of one directory (a path ending in a separator).
void GetSoftInfo(AppListModel& list, const QString& Path);
// The same with the directory's files already listed.
void GetSoftInfo(AppListModel& list, const QString& Path, const QStringList& files);
