#include "library/libraryscan.h"

#include "common/paths.h"
#include "common/readscope.h"
#include "common/search.h"
#include "library/applibrary.h"
#include "library/applistmodel.h"
#include "library/appreader.h"

#include <QFileInfo>
#include <QSet>

#include <array>
#include <vector>

namespace {

using Reader = std::optional<AppRecord> (AppReader::*)(const QString&) const;

struct Walk {
    AppLibrary& library;
    AppListModel& list;
    const AppReader& reader;
    // Folders entered through a link, by their real path: a link back up the
    // tree must not send the walk round in circles.
    QSet<QString> linkedTargets;

    void enter(const QString& dir)
    {
        DirListing listing = listDirAll(dir);
        listing.dirs.removeAll(QStringLiteral("SYSTEM"));
        scanFolder(library, list, dir, listing.files, reader);
        for (const QString& sub : std::as_const(listing.dirs)) {
            if (listing.linkedDirs.contains(sub)) {
                QString real = QFileInfo(dir + sub).canonicalFilePath();
                if (real.isEmpty() || linkedTargets.contains(real))
                    continue;
                linkedTargets.insert(real);
            }
            enter(dir + sub + kSep);
        }
    }
};

}  // namespace

QStringList appPatterns() { return {QStringLiteral("*.MKI"), QStringLiteral("*.PFS"), QStringLiteral("*.PEX")}; }

void scanLibrary(AppLibrary& library, AppListModel& list, const QString& root, const AppReader& reader)
{
    const AppListModel::Batch batch(list);
    QString start = withTrailingSeparator(root);
    Walk walk{library, list, reader, {QFileInfo(start).canonicalFilePath()}};
    walk.enter(start);
}

void scanFolder(AppLibrary& library, AppListModel& list, const QString& folder, const QStringList& files,
                const AppReader& reader)
{
    static const QStringList patterns = appPatterns();
    static const Reader readers[] = {&AppReader::readInfoFile, &AppReader::readFileSetList,
                                     &AppReader::readProgramImage};
    constexpr int kKinds = static_cast<int>(std::size(readers));
    // Info files first, then lists, then images: each file's kind is told once.
    std::array<std::vector<const QString*>, kKinds> byKind;
    for (const QString& file : files) {
        for (int p = 0; p < kKinds; ++p) {
            if (matchWildcard(patterns[p], file)) {
                byKind[static_cast<size_t>(p)].push_back(&file);
                break;
            }
        }
    }
    ReadScope scope;
    for (int p = 0; p < kKinds; ++p) {
        for (const QString* file : byKind[static_cast<size_t>(p)]) {
            const QString path = folder + *file;
            // An image's key is its path: most images belong to an app of an
            // info file or list already taken, and are passed over unread. An
            // info file or list gives its key only once read, so it is read
            // once, as the record.
            // Each key is folded once, for all its lookups.
            const bool image = p == 2;
            PathKey key;
            if (image) {
                key = PathKey{AppReader::appKeyOf(path)};
                if (library.contains(key))
                    continue;
            }
            std::optional<AppRecord> record = (reader.*readers[p])(path);
            if (!record)
                continue;
            if (!image) {
                key = PathKey{record->key};
                if (library.contains(key))
                    continue;
            }
            const QString title = listTitleOf(*record);
            const LazyIcon icon = record->icon;
            library.add(key, std::move(*record));
            list.add(key, title, icon);
        }
    }
}
