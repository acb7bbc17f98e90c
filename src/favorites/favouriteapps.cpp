#include "favorites/favouriteapps.h"

#include "common/nocasekey.h"
#include "common/readscope.h"
#include "favorites/favouritesstore.h"
#include "library/applibrary.h"
#include "library/applistmodel.h"
#include "library/appreader.h"

#include <QSet>

namespace {

// A second 64-bit hash of a path, independent of qHash: with it a digest of
// 128 bits stands for the path.
size_t pathKeyDigest(const QString& path)
{
    quint64 h = 0xcbf29ce484222325ULL;
    for (const QChar c : path)
        h = (h ^ c.unicode()) * 0x100000001b3ULL;
    return static_cast<size_t>(h);
}

}  // namespace

qsizetype loadFavouriteApps(AppLibrary& library, const FavouritesStore& favourites, const AppReader& reader)
{
    qsizetype missed = 0;
    // One look at the settings file for all its reads; a favourite listed twice
    // (every missing name reads "Err") and a file filed twice are read once.
    ReadScope scope;
    QSet<IniName> loadedFavourites;
    // The files read so far, by a 128-bit digest of their path rather than the
    // path itself: a settings file may file a million apps, and the paths
    // would cost more than the file.
    QSet<std::pair<size_t, size_t>> readFiles;
    for (const QString& name : favourites.names()) {
        IniName section{name};
        if (loadedFavourites.contains(section))
            continue;
        loadedFavourites.insert(section);
        for (const QString& entry : favourites.installFiles(name)) {
            const std::pair<size_t, size_t> digest{qHash(entry), pathKeyDigest(entry)};
            if (readFiles.contains(digest))
                continue;
            readFiles.insert(digest);
            if (std::optional<AppRecord> record = reader.read(entry))
                library.add(std::move(*record));
            else
                ++missed;
        }
    }
    return missed;
}

void listFavouriteApps(AppListModel& list, const AppLibrary& library, const FavouritesStore& favourites,
                       const QString& favourite)
{
    const AppListModel::Batch batch(list);
    for (const QString& entry : favourites.installFiles(favourite)) {
        QString key = AppReader::appKeyOf(entry);
        if (const AppRecord* record = library.find(key))
            list.add(key, listTitleOf(*record), record->icon);
    }
}
