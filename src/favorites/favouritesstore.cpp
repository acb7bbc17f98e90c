#include "favorites/favouritesstore.h"

#include "common/ini.h"
#include "common/inidocument.h"
#include "common/nocasekey.h"
#include "common/numbers.h"
#include "common/settingkeys.h"

#include <QSet>

#include <algorithm>

namespace {

const QString& kFavorite = settingkeys::kFavouritesSection;
const QString kCount = QStringLiteral("N");
const QString kErr = QStringLiteral("Err");

QString numberKey(int i) { return QString::number(i); }

// Favourite names are compared as the settings file compares section names.
bool listHolds(const QStringList& names, const QString& name)
{
    return std::any_of(names.cbegin(), names.cend(), [&](const QString& n) { return IniDocument::sameName(n, name); });
}


}  // namespace

int FavouritesStore::count(const QString& section) const
{
    return leadingCount(readIni(section, kCount, QStringLiteral("0"), iniPath_));
}

QStringList FavouritesStore::entries(const QString& section, const QString& missing) const
{
    // Keys 1..N, a missing one reading "Err". The section is read once and
    // only the keys that are there are looked at: a count of 32767 over an
    // empty section costs no more than the list itself.
    const int n = count(section);
    if (n <= 0)
        return {};
    QStringList out(n, missing);
    std::vector<bool> seen(static_cast<size_t>(n), false);
    for (const auto& [key, value] : readIniSection(section, iniPath_)) {
        const int i = numberedKey(key);
        if (i >= 1 && i <= n && !seen[static_cast<size_t>(i - 1)]) {
            seen[static_cast<size_t>(i - 1)] = true;
            out[i - 1] = value;
        }
    }
    return out;
}

QStringList FavouritesStore::names() const { return entries(kFavorite); }

bool FavouritesStore::holds(const QString& favourite) const { return listHolds(names(), favourite); }

QStringList FavouritesStore::installFiles(const QString& favourite) const { return entries(favourite); }

bool FavouritesStore::addApp(const QString& favourite, const QString& installFile)
{
    const int n = count(favourite) + 1;
    return IniEdit(iniPath_).set(favourite, kCount, QString::number(n)).set(favourite, numberKey(n), installFile).commit();
}

bool FavouritesStore::removeApp(const QString& favourite, const QString& installFile)
{
    const QStringList held = entries(favourite, QString());  // a missing key stays a hole
    if (!held.contains(installFile))
        return true;
    // Every copy of the file goes (an edited file may list it twice), and the
    // keys stay dense.
    IniEdit edit(iniPath_);
    int kept = 0;
    for (const QString& entry : held)
        if (entry != installFile)
            edit.set(favourite, numberKey(++kept), entry);
    edit.set(favourite, kCount, QString::number(kept));
    for (int i = kept + 1; i <= static_cast<int>(held.size()); ++i)
        edit.set(favourite, numberKey(i), QString());
    return edit.commit();
}

bool FavouritesStore::rename(const QString& oldName, const QString& newName)
{
    if (IniDocument::sameName(oldName, newName))
        return true;
    // The new section and the old one's removal are one write: never both, never neither.
    const QStringList held = entries(oldName);
    IniEdit edit(iniPath_);
    edit.set(newName, kCount, QString::number(count(oldName)));
    for (int i = 0; i < held.size(); ++i)
        edit.set(newName, numberKey(i + 1), held[i]);
    return edit.removeSection(oldName).commit();
}

bool FavouritesStore::remove(const QString& favourite) { return IniEdit(iniPath_).removeSection(favourite).commit(); }

bool FavouritesStore::setNames(const QStringList& names)
{
    const int n = count(kFavorite);
    IniEdit edit(iniPath_);
    edit.set(kFavorite, kCount, QString::number(names.size()));
    for (int i = 0; i < names.size(); ++i)
        edit.set(kFavorite, numberKey(i + 1), names[i]);
    for (int i = static_cast<int>(names.size()) + 1; i <= n; ++i)
        edit.set(kFavorite, numberKey(i), QString());
    return edit.commit();
}

bool FavouritesStore::replaceEntries(const QHash<QString, QString>& moved)
{
    IniEdit edit(iniPath_);
    // A favourite listed many times (each missing name reads "Err") is one section, gone through once.
    QSet<IniName> done;
    for (const QString& favourite : names()) {
        const IniName section{favourite};
        if (done.contains(section))
            continue;
        done.insert(section);
        const QStringList held = entries(favourite, QString());
        for (int i = 0; i < held.size(); ++i)
            if (const auto to = moved.constFind(held[i]); !held[i].isEmpty() && to != moved.cend())
                edit.set(favourite, numberKey(i + 1), *to);
    }
    return edit.commit();
}

FavouritesStore::NamesMerge FavouritesStore::mergeNames(const QStringList& before, const QStringList& after,
                                                        const QHash<QString, QString>& renamed)
{
    NamesMerge merge;
    const auto holds = listHolds;
    // Renames of favourites the session found in the file; a name added in
    // the session and then renamed is an addition under its last name.
    QList<std::pair<QString, QString>> renames;
    QStringList renamedTo;
    for (auto it = renamed.cbegin(); it != renamed.cend(); ++it)
        if (holds(before, it.key())) {
            renames.append({it.key(), it.value()});
            renamedTo << it.value();
        }
    const auto renameOf = [&](const QString& name) -> const QString* {
        for (const auto& [from, to] : renames)
            if (IniDocument::sameName(from, name))
                return &to;
        return nullptr;
    };
    const QStringList current = names();
    QStringList result;
    for (const QString& name : current) {
        if (const QString* to = renameOf(name)) {
            if (holds(after, *to))
                result << *to;  // else renamed, then removed here
        } else if (!(holds(before, name) && !holds(after, name))) {
            result << name;  // else removed here
        }
    }
    for (const auto& [from, to] : renames)
        if (!holds(current, from) && holds(after, to) && !holds(result, to)) {
            // Renamed here, gone there: the apps moved with the rename, so the name stays.
            merge.conflicts << to;
            result << to;
        }
    for (const QString& name : after) {
        if (holds(result, name))
            continue;
        if (!holds(before, name) && !holds(renamedTo, name))
            result << name;  // added here
        else
            merge.conflicts << name;  // kept here, removed or renamed there: the file's word holds
    }
    // The session's order first, then what only the file knows, in its order.
    QStringList ordered;
    for (const QString& name : after)
        if (holds(result, name) && !holds(ordered, name))
            ordered << name;
    for (const QString& name : result)
        if (!holds(ordered, name))
            ordered << name;
    merge.written = setNames(ordered);
    return merge;
}
