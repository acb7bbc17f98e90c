#include "favorites/carryover.h"

#include "common/nocasekey.h"
#include "common/paths.h"
#include "common/search.h"
#include "favorites/favouritesstore.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

const QString kErr = QStringLiteral("Err");

bool hasDriveLetter(const QString& entry)
{
    return entry.size() >= 3 && entry[0].unicode() < 0x80 && entry[0].isLetter() && entry[1] == u':' &&
           (entry[2] == u'\\' || entry[2] == u'/');
}

// An entry that can be looked for below the base directory.
struct Mappable {
    QString root;       // "C:" for a drive letter, empty for a path from "/"
    QChar separator;    // the one the entry writes after its root
    QStringList parts;  // the folders, then the file name
};

// A drive letter or "/" first, at least one folder, and no empty, "." or ".."
// part: a share (\\server\…), a relative path or one that climbs could lead
// anywhere once put below the base directory, and says nothing of the old base.
std::optional<Mappable> mappable(const QString& entry)
{
    Mappable m;
    qsizetype from = 0;
    if (hasDriveLetter(entry)) {
        m.root = entry.first(2);
        m.separator = entry[2];
        from = 3;
    } else if (entry.startsWith(u'/')) {
        m.separator = u'/';
        from = 1;
    } else {
        return std::nullopt;
    }
    m.parts = entry.sliced(from).replace(u'\\', u'/').split(u'/');
    if (m.parts.size() < 2)
        return std::nullopt;
    for (const QString& part : m.parts)
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return std::nullopt;
    return m;
}

// What is below the base directory for an entry, the parts after skip taken
// as its path below the old base.
struct Look {
    enum Where { Nothing, Inside, Outside } where = Nothing;
    QString file;
};

class BaseDirectory {
public:
    explicit BaseDirectory(const QString& dir)
        : dir_(withTrailingSeparator(QDir::toNativeSeparators(dir))), real_(QFileInfo(dir).canonicalFilePath())
    {
    }

    Look look(const Mappable& entry, qsizetype skip) const
    {
        if (skip >= entry.parts.size())
            return {};
        const QString file = resolveCase(dir_ + entry.parts.mid(skip).join(kSep));
        if (file.isEmpty() || !QFileInfo(file).isFile())
            return {};
        // Where the file really is, links followed: a link in the base
        // directory that leads out of it does not take an entry along.
        const QString real = QFileInfo(file).canonicalFilePath();
        const bool inside = !real_.isEmpty() && real.startsWith(withTrailingSeparator(real_));
        return {inside ? Look::Inside : Look::Outside, file};
    }

private:
    QString dir_;
    QString real_;
};

// How many entries choose how much of their path the old base was, and how
// many folders above their shared one the apps' own folders may start: a
// long list costs one look per entry and a few for the choice.
constexpr qsizetype kSampled = 64;
constexpr qsizetype kLevelsAbove = 8;

}  // namespace

bool looksCarried(const QString& entry)
{
    if (entry.isEmpty() || entry == kErr)
        return false;
    const bool windowsForm = hasDriveLetter(entry) || entry.contains(u'\\');
    // Only a path of this machine's form can name a file here.
    if (QDir::isAbsolutePath(entry)) {
        if (!resolveCase(entry).isEmpty())
            return false;
        // One of this machine's form counts when its folder is gone with the file.
        return windowsForm || !QFileInfo(QFileInfo(entry).absolutePath()).isDir();
    }
    return windowsForm;
}

CarryOver planCarryOver(const FavouritesStore& favourites, const QString& baseDir)
{
    CarryOver plan;
    // Every entry once before anything is looked for: a favourite listed many
    // times (each missing name reads "Err") and an entry filed many times cost
    // no more than the list.
    QStringList carried;
    QSet<QString> seen;
    QSet<IniName> favouritesSeen;
    for (const QString& favourite : favourites.names()) {
        const IniName section{favourite};
        if (favouritesSeen.contains(section))
            continue;
        favouritesSeen.insert(section);
        for (const QString& entry : favourites.installFiles(favourite)) {
            if (entry.isEmpty() || entry == kErr || seen.contains(entry))
                continue;
            seen.insert(entry);
            if (looksCarried(entry))
                carried << entry;
        }
    }
    std::vector<std::optional<Mappable>> forms;
    std::vector<qsizetype> mapped;  // the indexes of the carried entries that can be looked for
    forms.reserve(static_cast<size_t>(carried.size()));
    for (const QString& entry : carried) {
        forms.push_back(mappable(entry));
        if (forms.back())
            mapped.push_back(static_cast<qsizetype>(forms.size()) - 1);
    }
    const auto form = [&](qsizetype i) -> const Mappable& { return *forms[static_cast<size_t>(i)]; };

    // The old base, from the entries that can be looked for only: the folder
    // they share, or one above it should the apps' own folders start higher
    // (a single app's entry shares its own folder).
    qsizetype bestSkip = 0;
    QHash<qsizetype, Look> bestLooks;  // the sample's looks at bestSkip
    const BaseDirectory base(baseDir);
    if (!mapped.empty()) {
        const Mappable& first = form(mapped.front());
        qsizetype shared = first.parts.size() - 1;
        for (const qsizetype i : mapped) {
            const Mappable& m = form(i);
            if (m.root.compare(first.root, Qt::CaseInsensitive) != 0) {
                shared = 0;
                break;
            }
            qsizetype same = 0;
            while (same < shared && same < m.parts.size() - 1 &&
                   m.parts[same].compare(first.parts[same], Qt::CaseInsensitive) == 0)
                ++same;
            shared = same;
        }
        const qsizetype step = std::max<qsizetype>(1, static_cast<qsizetype>(mapped.size()) / kSampled);
        int bestFound = -1;
        bestSkip = shared;
        for (qsizetype skip = shared; skip >= std::max<qsizetype>(0, shared - kLevelsAbove); --skip) {
            int count = 0;
            QHash<qsizetype, Look> looks;
            for (size_t at = 0; at < mapped.size(); at += static_cast<size_t>(step)) {
                const Look look = base.look(form(mapped[at]), skip);
                count += look.where == Look::Inside;
                looks.insert(mapped[at], look);
            }
            if (count > bestFound) {
                bestFound = count;
                bestSkip = skip;
                bestLooks = std::move(looks);
            }
        }
        plan.oldBase = first.root.isEmpty() ? QString(u'/') : first.root + first.separator;
        for (qsizetype i = 0; i < bestSkip; ++i)
            plan.oldBase += first.parts[i] + first.separator;
    }

    for (qsizetype i = 0; i < carried.size(); ++i) {
        if (!forms[static_cast<size_t>(i)]) {
            plan.leftAsIs << carried[i];
            continue;
        }
        const auto sampled = bestLooks.constFind(i);
        const Look look = sampled != bestLooks.cend() ? *sampled : base.look(form(i), bestSkip);
        switch (look.where) {
        case Look::Inside: plan.found.insert(carried[i], look.file); break;
        case Look::Outside: plan.leftAsIs << carried[i]; break;
        case Look::Nothing: plan.notFound << carried[i]; break;
        }
    }
    return plan;
}

bool applyCarryOver(FavouritesStore& favourites, const CarryOver& plan)
{
    return plan.found.isEmpty() || favourites.replaceEntries(plan.found);
}
