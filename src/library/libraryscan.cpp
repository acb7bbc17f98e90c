#include "library/libraryscan.h"

#include "common/globals.h"
#include "common/paths.h"
#include "common/readscope.h"
#include "common/search.h"
#include "favorites/favstore.h"
#include "library/appfiles.h"
#include "library/applistmodel.h"
#include "library/softinfo.h"

#include <QFileInfo>
#include <QSet>

namespace {

using Reader = bool (*)(const QString&);

// Folders entered through a link, by their real path: a link back up the
// tree must not send the walk round in circles.
void walk(AppListModel& list, const QString& dir, QSet<QString>& linkedTargets)
{
    DirListing listing = ListDirAll(dir);
    listing.dirs.removeAll(QStringLiteral("SYSTEM"));
    GetSoftInfo(list, dir, listing.files);
    for (const QString& sub : std::as_const(listing.dirs)) {
        if (listing.linkedDirs.contains(sub)) {
            QString real = QFileInfo(dir + sub).canonicalFilePath();
            if (real.isEmpty() || linkedTargets.contains(real))
                continue;
            linkedTargets.insert(real);
        }
        walk(list, dir + sub + kSep, linkedTargets);
    }
}

}  // namespace

void ResetAppLibrary(AppListModel& list)
{
    SoftInfos.clear();
    list.setIconsAttached(false);
    ImageList1.clear();
    ImageList1.add(kPlaceholderIconKey, Picture1);
    list.clear();
    list.setIconsAttached(true);
}

void LoadFavSofts()
{
    for (const QString& name : GetFavList())
        for (const QString& entry : GetFavSoft(name))
            LoadSoft(entry);
}

void GetSoftList(AppListModel& list, const QString& DM)
{
    QString root = AddSep(DM.isEmpty() ? BaseDir : DM);
    QSet<QString> linkedTargets{QFileInfo(root).canonicalFilePath()};
    walk(list, root, linkedTargets);
}

void GetSoftInfo(AppListModel& list, const QString& Path) { GetSoftInfo(list, Path, ListDir(Path, DirEntries::Files)); }

void GetSoftInfo(AppListModel& list, const QString& Path, const QStringList& files)
{
    static const Reader readers[] = {LoadInfoSoft, LoadPfsSoft, LoadPexSoft};
    ReadScope scope;
    for (int p = 0; p < AppPatterns.size() && p < 3; ++p) {
        for (const QString& file : files) {
            if (!MatchWildcard(AppPatterns[p], file))
                continue;
            NewCurSoft();
            const QString path = Path + file;
            if (!HasKey(SoftInfos, getKey(path)) && readers[p](path))
                list.add(CurSoft->Key, CurSoft->Title);
        }
    }
}
