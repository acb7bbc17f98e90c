#pragma once
// Favourites brought from another machine (the Windows program's settings
// file, a library moved elsewhere): their entries name paths that are not
// here. Each is looked for below the present base directory by its path below
// the old base (letter case aside), and the entries found are moved there.
#include <QHash>
#include <QString>
#include <QStringList>

class FavouritesStore;

struct CarryOver {
    QString oldBase;                // the folder the entries shared, as they write it
    QHash<QString, QString> found;  // entry as written → the install file below the base directory
    QStringList notFound;           // entries with nothing of theirs below the base directory
    // Entries that cannot be moved: not a drive-letter or absolute path with
    // a folder (a network share, a relative path), one with "." or "..", or
    // one whose file below the base directory really lies outside it.
    QStringList leftAsIs;
    bool empty() const { return found.isEmpty() && notFound.isEmpty() && leftAsIs.isEmpty(); }
};

// Entries that name no file here and look like another machine's: a drive
// letter or backslashes (C:\…), or a folder that is not here. Empty entries
// and "Err" (what a missing key reads) are none.
bool looksCarried(const QString& entry);

// What moving the favourites' entries under baseDir would do; nothing written.
// Each entry is looked at once however often the favourites list it.
CarryOver planCarryOver(const FavouritesStore& favourites, const QString& baseDir);
// Rewrites the entries found, in one write; false when the settings file did not take it.
bool applyCarryOver(FavouritesStore& favourites, const CarryOver& plan);
