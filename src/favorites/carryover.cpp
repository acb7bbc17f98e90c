#include "favorites/carryover.h"

#include "common/paths.h"
#include "common/search.h"
#include "favorites/favouritesstore.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// A path's folders and name, whichever separator it was written with.
QStringList partsOf(const QString& path)
{
    return QString(path).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts);
}

// Where the entry's file is below the base directory, taking the parts after
// skip as its path below the old base; empty when nothing is there.
QString foundBelow(const QStringList& parts, qsizetype skip, const QString& baseDir)
{
    if (skip >= parts.size())
        return {};
    const QString wanted = withTrailingSeparator(baseDir) + parts.mid(skip).join(u'/');
    const QString real = resolveCase(QDir::toNativeSeparators(wanted));
    return !real.isEmpty() && QFileInfo(real).isFile() ? real : QString();
}

}  // namespace

bool looksCarried(const QString& entry)
{
    static const QRegularExpression drive(QStringLiteral(R"(^[A-Za-z]:[\\/])"));
    if (entry.isEmpty() || entry == QLatin1String("Err"))
        return false;
    if (drive.match(entry).hasMatch() || entry.contains(u'\\'))
        return true;
    // A path of this machine's form whose file is gone, and its folder with it.
    return QDir::isAbsolutePath(entry) && resolveCase(entry).isEmpty() &&
           !QFileInfo(QFileInfo(entry).absolutePath()).isDir();
}

CarryOver planCarryOver(const FavouritesStore& favourites, const QString& baseDir)
{
    CarryOver plan;
    QStringList carried;
    for (const QString& favourite : favourites.names())
        for (const QString& entry : favourites.installFiles(favourite))
            if (!carried.contains(entry) && looksCarried(entry) && resolveCase(entry).isEmpty())
                carried << entry;
    if (carried.isEmpty())
        return plan;
    // The old base: the folder the entries share, or one above it should the
    // apps' own folders start higher (a single app's entry shares its own folder).
    QList<QStringList> parts;
    for (const QString& entry : carried)
        parts << partsOf(entry);
    qsizetype shared = parts.front().size() - 1;
    for (const QStringList& p : parts) {
        qsizetype same = 0;
        while (same < shared && same < p.size() - 1 && p[same].compare(parts.front()[same], Qt::CaseInsensitive) == 0)
            ++same;
        shared = same;
    }
    qsizetype bestSkip = shared;
    int bestFound = -1;
    for (qsizetype skip = shared; skip >= 0; --skip) {
        int count = 0;
        for (const QStringList& p : parts)
            count += !foundBelow(p, skip, baseDir).isEmpty();
        if (count > bestFound) {
            bestFound = count;
            bestSkip = skip;
        }
    }
    const QString separator = carried.front().contains(u'\\') ? QStringLiteral("\\") : QStringLiteral("/");
    plan.oldBase = parts.front().mid(0, bestSkip).join(separator) + separator;
    if (carried.front().startsWith(u'/'))
        plan.oldBase.prepend(u'/');
    for (qsizetype i = 0; i < carried.size(); ++i) {
        const QString there = foundBelow(parts[i], bestSkip, baseDir);
        if (there.isEmpty())
            plan.notFound << carried[i];
        else
            plan.found.insert(carried[i], there);
    }
    return plan;
}

bool applyCarryOver(FavouritesStore& favourites, const CarryOver& plan)
{
    return plan.found.isEmpty() || favourites.replaceEntries(plan.found);
}
