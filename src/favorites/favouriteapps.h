#pragma once
// The favourites' apps: loading them into the library and listing one favourite.
#include <QString>
#include <QtGlobal>

class AppLibrary;
class AppListModel;
class AppReader;
class FavouritesStore;

// Loads every favourite's apps into the library, without list items; how
// many entries named no app that could be read (a file gone, or never here).
qsizetype loadFavouriteApps(AppLibrary& library, const FavouritesStore& favourites, const AppReader& reader);

// Lists a favourite's apps, in its order. Entries whose app is not loaded (its
// files are gone) and second entries for one app are left out.
void listFavouriteApps(AppListModel& list, const AppLibrary& library, const FavouritesStore& favourites,
                       const QString& favourite);
