#include "library/libraryscan.h"

#include "common/globals.h"
#include "common/paths.h"
#include "common/search.h"
#include "favorites/favstore.h"
#include "library/appfiles.h"
#include "library/applistmodel.h"
#include "library/softinfo.h"

#include <QFileInfo>
#include <QSet>

namespace {

using Reader = bool (*)(const QString&);

void walk(AppListModel& list, const QString& dir, QSet<QString>& visited)
{
    // A link back up the tree must not send the walk round in circles.
    QString real = QFileInfo(dir).canonicalFilePath();
    if (real.isEmpty() || visited.contains(real))
        return;
    visited.insert(real);

    QStringList subdirs = ListDir(dir, DirEntries::Dirs);
    subdirs.removeAll(QStringLiteral("SYSTEM"));
    GetSoftInfo(list, dir);
    for (const QString& sub : subdirs)
        walk(list, dir + sub + kSep, visited);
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
    QSet<QString> visited;
    walk(list, AddSep(DM.isEmpty() ? BaseDir : DM), visited);
}

void GetSoftInfo(AppListModel& list, const QString& Path)
{
    static const Reader readers[] = {LoadInfoSoft, LoadPfsSoft, LoadPexSoft};
    const QStringList files = ListDir(Path, DirEntries::Files);
    for (int p = 0; p < AppPatterns.size() && p < 3; ++p) {
        for (const QString& file : files) {
            if (!MatchWildcard(AppPatterns[p], file))
                continue;
            NewCurSoft();
            QString key = getKey(Path + file);
            if (!HasKey(SoftInfos, key) && readers[p](Path + file))
                list.add(CurSoft->Key, CurSoft->Title);
        }
    }
}
