#include "library/fileset.h"

#include "common/ini.h"
#include "common/paths.h"
#include "common/pubfnc.h"
#include "common/search.h"
#include "favorites/favouritesstore.h"
#include "library/appfiles.h"
#include "library/applibrary.h"
#include "library/applistmodel.h"
#include "library/appreader.h"

#include <QFileInfo>
#include <QHash>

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

QString fileSetText(const AppRecord& app, int& count)
{
    const QString inst = app.installFile;
    const QString dir = dirOf(inst);
    const InstallFileKind kind = installFileKindOf(inst);
    const QString crlf = QStringLiteral("\r\n");
    QString text;
    if (kind == InstallFileKind::InfoFile) {
        // The section read whole once: "N" may ask for thousands of keys.
        QHash<IniName, QString> files;
        for (auto& [key, value] : readIniSection(QStringLiteral("FILES"), inst))
            files.insert(IniName{key}, value);  // names are unique: the first of each was kept
        const auto valueOf = [&](const QString& key) { return files.value(IniName{key}); };
        count = leadingCount(valueOf(QStringLiteral("N")));  // absent reads as 0
        text = joinAppPath(dir, valueOf(QStringLiteral("PEX"))) + crlf;
        for (int i = 1; i <= count - 1; ++i)
            text += joinAppPath(dir, valueOf(QString::number(i + 1))) + crlf;
    } else if (kind == InstallFileKind::FileSetList) {
        for (const QString& line : readFileSetLines(inst)) {
            ++count;
            text += joinAppPath(dir, line) + crlf;
        }
    } else if (kind == InstallFileKind::Image) {
        count = 1;
        return inst;
    } else {
        return {};
    }
    if (text.endsWith(crlf))
        text.chop(2);
    return text;
}

QStringList fileSetPathsFromText(const QString& text, int count)
{
    if (count > 1)
        return text.split(QStringLiteral("\r\n"));
    if (count == 1)
        return {text};
    return {};
}

QStringList fileSetPaths(const AppRecord& app)
{
    int count = 0;
    QString text = fileSetText(app, count);
    return fileSetPathsFromText(text, count);
}

qint64 fileSetDeviceBytes(const AppRecord& app)
{
    qint64 total = 0;
    bool missing = false;
    for (const QString& path : fileSetPaths(app)) {
        QString real = findPath(path);
        QFileInfo info(real);
        if (real.isEmpty() || !info.isFile()) {
            missing = true;
            continue;
        }
        total += (info.size() + kSectorBytes - 1) / kSectorBytes * kSectorBytes;
    }
    return missing ? -1 : total;
}
