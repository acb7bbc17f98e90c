/*
 * Reads and writes the favourites with one GetIni or PutIni call per key against the global
 * IniPath, with no batching. [Favorite] holds the names and each favourite's section holds its
 * install files, both as N plus keys 1..N. Removing an app rewrites the section densely, and
 * renaming copies a section key by key before the old one is dropped.
 */
#include "favorites/favstore.h"

#include "common/globals.h"
#include "common/ini.h"
#include "common/pubfnc.h"
#include "common/inidocument.h"

namespace {

const QString kFavorite = QStringLiteral("Favorite");
const QString kCount = QStringLiteral("N");
const QString kErr = QStringLiteral("Err");

QString numberKey(int i) { return QString::number(i); }

QStringList readEntries(const QString& section)
{
    QStringList out;
    int n = ReadCount(section, IniPath);
    for (int i = 1; i <= n; ++i)
        out << GetIni(section, numberKey(i), kErr, IniPath);
    return out;
}

}  // namespace

int ReadCount(const QString& section, const QString& file)
{
    return LeadingCount(GetIni(section, kCount, QStringLiteral("0"), file));
}

QStringList GetFavList() { return readEntries(kFavorite); }

QStringList GetFavSoft(const QString& name) { return readEntries(name); }

void AddFavSoft(const QString& name, const QString& file)
{
    int n = ReadCount(name, IniPath) + 1;
    PutIni(name, kCount, QString::number(n), IniPath);
    PutIni(name, numberKey(n), file, IniPath);
}

void DelFavSoft(const QString& name, const QString& file)
{
    int n = ReadCount(name, IniPath);
    QStringList entries;
    for (int i = 1; i <= n; ++i)
        entries << GetIni(name, numberKey(i), QString(), IniPath);
    if (!entries.contains(file))
        return;
    // For entries [a,b,a] and file a, key 1 becomes b, N becomes 1, and keys 2 and 3 are set
    // empty; a key missing before (read as empty) is kept as an empty entry.
    int kept = 0;
    for (const QString& entry : entries)
        if (entry != file)
            PutIni(name, numberKey(++kept), entry, IniPath);
    // Every copy of the file goes (an edited file may list it twice), and the
    // keys stay dense.
    PutIni(name, kCount, QString::number(kept), IniPath);
    for (int i = kept + 1; i <= n; ++i)
        PutIni(name, numberKey(i), QString(), IniPath);
}

void RenFav(const QString& oldName, const QString& newName)
{
    if (IniDocument::sameName(oldName, newName))
        return;
    int n = ReadCount(oldName, IniPath);
    PutIni(newName, kCount, QString::number(n), IniPath);
    for (int i = 1; i <= n; ++i)
        PutIni(newName, numberKey(i), GetIni(oldName, numberKey(i), kErr, IniPath), IniPath);
    DelFav(oldName);
}

void DelFav(const QString& name) { PutIni(name, std::nullopt, QString(), IniPath); }

void PutFavList(const QStringList& names)
{
    int n = ReadCount(kFavorite, IniPath);
    // Old keys are blanked before the new list goes in, so a shorter list leaves no stale names
    // past its count.
    for (int i = 1; i <= n; ++i)
        PutIni(kFavorite, numberKey(i), QString(), IniPath);
    PutIni(kFavorite, kCount, QString::number(names.size()), IniPath);
    for (int i = 0; i < names.size(); ++i)
        PutIni(kFavorite, numberKey(i + 1), names[i], IniPath);
}
