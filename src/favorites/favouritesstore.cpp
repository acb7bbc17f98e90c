#include "favorites/favouritesstore.h"

#include "common/ini.h"
#include "common/inidocument.h"
#include "common/pubfnc.h"

namespace {

const QString kFavorite = QStringLiteral("Favorite");
const QString kCount = QStringLiteral("N");
const QString kErr = QStringLiteral("Err");

QString numberKey(int i) { return QString::number(i); }


}  // namespace

int FavouritesStore::count(const QString& section) const
{
    return leadingCount(readIni(section, kCount, QStringLiteral("0"), iniPath_));
}

QStringList FavouritesStore::entries(const QString& section) const
{
    // Keys 1..N, a missing one reading "Err". The section is read once and
    // only the keys that are there are looked at: a count of 32767 over an
    // empty section costs no more than the list itself.
    const int n = count(section);
    if (n <= 0)
        return {};
    QStringList out(n, kErr);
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

QStringList FavouritesStore::installFiles(const QString& favourite) const { return entries(favourite); }

bool FavouritesStore::addApp(const QString& favourite, const QString& installFile)
{
    int n = count(favourite) + 1;
    bool ok = writeIni(favourite, kCount, QString::number(n), iniPath_);
    ok &= writeIni(favourite, numberKey(n), installFile, iniPath_);
    return ok;
}

bool FavouritesStore::removeApp(const QString& favourite, const QString& installFile)
{
    int n = count(favourite);
    QStringList held;
    for (int i = 1; i <= n; ++i)
        held << readIni(favourite, numberKey(i), QString(), iniPath_);
    if (!held.contains(installFile))
        return true;
    bool ok = true;
    int kept = 0;
    for (const QString& entry : held)
        if (entry != installFile)
            ok &= writeIni(favourite, numberKey(++kept), entry, iniPath_);
    // Every copy of the file goes (an edited file may list it twice), and the
    // keys stay dense.
    ok &= writeIni(favourite, kCount, QString::number(kept), iniPath_);
    for (int i = kept + 1; i <= n; ++i)
        ok &= writeIni(favourite, numberKey(i), QString(), iniPath_);
    return ok;
}

bool FavouritesStore::rename(const QString& oldName, const QString& newName)
{
    if (IniDocument::sameName(oldName, newName))
        return true;
    int n = count(oldName);
    bool ok = writeIni(newName, kCount, QString::number(n), iniPath_);
    for (int i = 1; i <= n; ++i)
        ok &= writeIni(newName, numberKey(i), readIni(oldName, numberKey(i), kErr, iniPath_), iniPath_);
    // The old section stays when the new one could not be written whole.
    return ok && remove(oldName);
}

bool FavouritesStore::remove(const QString& favourite) { return writeIni(favourite, std::nullopt, QString(), iniPath_); }

bool FavouritesStore::setNames(const QStringList& names)
{
    int n = count(kFavorite);
    bool ok = true;
    for (int i = 1; i <= n; ++i)
        ok &= writeIni(kFavorite, numberKey(i), QString(), iniPath_);
    ok &= writeIni(kFavorite, kCount, QString::number(names.size()), iniPath_);
    for (int i = 0; i < names.size(); ++i)
        ok &= writeIni(kFavorite, numberKey(i + 1), names[i], iniPath_);
    return ok;
}
