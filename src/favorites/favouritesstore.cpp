#include "favorites/favouritesstore.h"

#include "common/ini.h"
#include "common/inidocument.h"
#include "common/pubfnc.h"

namespace {

const QString kFavorite = QStringLiteral("Favorite");
const QString kCount = QStringLiteral("N");
const QString kErr = QStringLiteral("Err");

QString numberKey(int i) { return QString::number(i); }

// The number a key stands for when it is written as numberKey writes it
// ("7", not "07" or "+7"); 0 otherwise.
int countKeyNumber(const QString& key)
{
    if (key.isEmpty() || key.size() > 9 || key.front() == u'0')
        return 0;
    int n = 0;
    for (QChar c : key) {
        if (c < u'0' || c > u'9')
            return 0;
        n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}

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
        const int i = countKeyNumber(key);
        if (i >= 1 && i <= n && !seen[static_cast<size_t>(i - 1)]) {
            seen[static_cast<size_t>(i - 1)] = true;
            out[i - 1] = value;
        }
    }
    return out;
}

QStringList FavouritesStore::names() const { return entries(kFavorite); }

QStringList FavouritesStore::installFiles(const QString& favourite) const { return entries(favourite); }

void FavouritesStore::addApp(const QString& favourite, const QString& installFile)
{
    int n = count(favourite) + 1;
    writeIni(favourite, kCount, QString::number(n), iniPath_);
    writeIni(favourite, numberKey(n), installFile, iniPath_);
}

void FavouritesStore::removeApp(const QString& favourite, const QString& installFile)
{
    int n = count(favourite);
    QStringList held;
    for (int i = 1; i <= n; ++i)
        held << readIni(favourite, numberKey(i), QString(), iniPath_);
    if (!held.contains(installFile))
        return;
    int kept = 0;
    for (const QString& entry : held)
        if (entry != installFile)
            writeIni(favourite, numberKey(++kept), entry, iniPath_);
    // Every copy of the file goes (an edited file may list it twice), and the
    // keys stay dense.
    writeIni(favourite, kCount, QString::number(kept), iniPath_);
    for (int i = kept + 1; i <= n; ++i)
        writeIni(favourite, numberKey(i), QString(), iniPath_);
}

void FavouritesStore::rename(const QString& oldName, const QString& newName)
{
    if (IniDocument::sameName(oldName, newName))
        return;
    int n = count(oldName);
    writeIni(newName, kCount, QString::number(n), iniPath_);
    for (int i = 1; i <= n; ++i)
        writeIni(newName, numberKey(i), readIni(oldName, numberKey(i), kErr, iniPath_), iniPath_);
    remove(oldName);
}

void FavouritesStore::remove(const QString& favourite) { writeIni(favourite, std::nullopt, QString(), iniPath_); }

void FavouritesStore::setNames(const QStringList& names)
{
    int n = count(kFavorite);
    for (int i = 1; i <= n; ++i)
        writeIni(kFavorite, numberKey(i), QString(), iniPath_);
    writeIni(kFavorite, kCount, QString::number(names.size()), iniPath_);
    for (int i = 0; i < names.size(); ++i)
        writeIni(kFavorite, numberKey(i + 1), names[i], iniPath_);
}
