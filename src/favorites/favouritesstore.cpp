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
    return LeadingCount(GetIni(section, kCount, QStringLiteral("0"), iniPath_));
}

QStringList FavouritesStore::entries(const QString& section) const
{
    QStringList out;
    int n = count(section);
    for (int i = 1; i <= n; ++i)
        out << GetIni(section, numberKey(i), kErr, iniPath_);
    return out;
}

QStringList FavouritesStore::names() const { return entries(kFavorite); }

QStringList FavouritesStore::installFiles(const QString& favourite) const { return entries(favourite); }

void FavouritesStore::addApp(const QString& favourite, const QString& installFile)
{
    int n = count(favourite) + 1;
    PutIni(favourite, kCount, QString::number(n), iniPath_);
    PutIni(favourite, numberKey(n), installFile, iniPath_);
}

void FavouritesStore::removeApp(const QString& favourite, const QString& installFile)
{
    int n = count(favourite);
    QStringList held;
    for (int i = 1; i <= n; ++i)
        held << GetIni(favourite, numberKey(i), QString(), iniPath_);
    if (!held.contains(installFile))
        return;
    int kept = 0;
    for (const QString& entry : held)
        if (entry != installFile)
            PutIni(favourite, numberKey(++kept), entry, iniPath_);
    // Every copy of the file goes (an edited file may list it twice), and the
    // keys stay dense.
    PutIni(favourite, kCount, QString::number(kept), iniPath_);
    for (int i = kept + 1; i <= n; ++i)
        PutIni(favourite, numberKey(i), QString(), iniPath_);
}

void FavouritesStore::rename(const QString& oldName, const QString& newName)
{
    if (IniDocument::sameName(oldName, newName))
        return;
    int n = count(oldName);
    PutIni(newName, kCount, QString::number(n), iniPath_);
    for (int i = 1; i <= n; ++i)
        PutIni(newName, numberKey(i), GetIni(oldName, numberKey(i), kErr, iniPath_), iniPath_);
    remove(oldName);
}

void FavouritesStore::remove(const QString& favourite) { PutIni(favourite, std::nullopt, QString(), iniPath_); }

void FavouritesStore::setNames(const QStringList& names)
{
    int n = count(kFavorite);
    for (int i = 1; i <= n; ++i)
        PutIni(kFavorite, numberKey(i), QString(), iniPath_);
    PutIni(kFavorite, kCount, QString::number(names.size()), iniPath_);
    for (int i = 0; i < names.size(); ++i)
        PutIni(kFavorite, numberKey(i + 1), names[i], iniPath_);
}
