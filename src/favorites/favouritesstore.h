#pragma once
// Favourites kept in the settings file: [Favorite] lists the names, and each
// favourite's own section lists its apps' install files, keys 1..N.
#include <QHash>
#include <QString>
#include <QStringList>

class FavouritesStore {
public:
    explicit FavouritesStore(QString iniPath) : iniPath_(std::move(iniPath)) {}

    QStringList names() const;
    // Whether the list of names holds the favourite now (another window may have removed it).
    bool holds(const QString& favourite) const;
    // The install files filed under the favourite, in its order.
    QStringList installFiles(const QString& favourite) const;
    // Each change gives whether the settings file took it; the caller tells the user.
    bool addApp(const QString& favourite, const QString& installFile);
    // Every entry of the install file goes; the keys stay dense.
    bool removeApp(const QString& favourite, const QString& installFile);
    // Moves the favourite's apps to a section under the new name.
    bool rename(const QString& oldName, const QString& newName);
    // Removes the favourite's section with all its apps.
    bool remove(const QString& favourite);
    // Replaces the list of names.
    bool setNames(const QStringList& names);
    // Every entry, in every favourite, that names a key of moved names its
    // value instead: one write, applied to the entries as the file holds them now.
    bool replaceEntries(const QHash<QString, QString>& moved);

    // One editing session's changes to the list of names, applied to the list
    // as the file holds it now: another window or program may have changed it
    // since the session read it. Favourites renamed (old to new) or removed in
    // the session follow it, those it added are appended, the order is the
    // session's, and names only the file knows keep their place at the end.
    struct NamesMerge {
        bool written = false;
        // Favourites both sides changed: renamed or kept here, gone from the file.
        QStringList conflicts;
    };
    NamesMerge mergeNames(const QStringList& before, const QStringList& after, const QHash<QString, QString>& renamed);

    const QString& iniPath() const { return iniPath_; }

private:
    int count(const QString& section) const;
    // Keys 1..N of the section; a missing key reads as missing.
    QStringList entries(const QString& section, const QString& missing = QStringLiteral("Err")) const;

    QString iniPath_;
};
