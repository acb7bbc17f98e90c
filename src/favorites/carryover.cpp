#include "favorites/carryover.h"

#include "common/cp932.h"
#include "common/inidocument.h"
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
        : dir_(withoutTrailingSeparator(QDir::toNativeSeparators(dir))), real_(QFileInfo(dir).canonicalFilePath())
    {
    }

    Look look(const Mappable& entry, qsizetype skip) const
    {
        if (skip >= entry.parts.size())
            return {};
        const QString file = resolve(entry.parts.mid(skip));
        if (file.isEmpty() || !QFileInfo(file).isFile())
            return {};
        // Where the file really is, links followed: a link in the base
        // directory that leads out of it does not take an entry along.
        const QString real = QFileInfo(file).canonicalFilePath();
        const bool inside = !real_.isEmpty() && real.startsWith(withTrailingSeparator(real_));
        return {inside ? Look::Inside : Look::Outside, file};
    }

private:
    // The path below the base directory, each name as the disk writes it
    // (letter case aside); each folder is listed once however many entries
    // look in it, so a long list costs no more than its folders.
    QString resolve(const QStringList& parts) const
    {
        QString at = dir_;
        for (const QString& part : parts) {
            auto listed = names_.find(at);
            if (listed == names_.end()) {
                QHash<QString, QString> byFolded;
                for (const QString& name : QDir(at).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                              QDir::NoDotAndDotDot, QDir::Name)) {
                    const QString folded = name.toCaseFolded();
                    // Of names equal but for case, the first in name order (the exact one is taken first below).
                    if (!byFolded.contains(folded))
                        byFolded.insert(folded, name);
                }
                listed = names_.insert(at, byFolded);
            }
            const auto same = listed->constFind(part.toCaseFolded());
            if (same == listed->cend())
                return {};
            at += kSep + (QFileInfo::exists(at + kSep + part) ? part : *same);
        }
        return at;
    }

    QString dir_;
    QString real_;
    mutable QHash<QString, QHash<QString, QString>> names_;  // folder → folded name → name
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

    // The old base, from the entries that can be looked for only: each
    // sampled entry's folders, from its own up to kLevelsAbove higher, are
    // tried as it, and the one under which the most of the sample is found
    // here wins. An entry from elsewhere on the old disk only loses itself.
    qsizetype bestSkip = 0;
    QString bestPrefix;  // the old base's folders, case-folded, as the key entries are matched by
    const BaseDirectory base(baseDir);
    const auto prefixOf = [&](const Mappable& m, qsizetype skip) {
        return (m.root + u'/' + m.parts.first(skip).join(u'/')).toCaseFolded();
    };
    if (!mapped.empty()) {
        const qsizetype step = std::max<qsizetype>(1, static_cast<qsizetype>(mapped.size()) / kSampled);
        QHash<QString, int> found;           // prefix → sampled entries found below the base under it
        QHash<QString, qsizetype> skipOf;    // prefix → its folder count
        QHash<QString, qsizetype> exampleOf;  // prefix → an entry written under it
        for (size_t at = 0; at < mapped.size(); at += static_cast<size_t>(step)) {
            const Mappable& m = form(mapped[at]);
            const qsizetype own = m.parts.size() - 1;
            for (qsizetype skip = own; skip >= std::max<qsizetype>(0, own - kLevelsAbove); --skip) {
                const QString prefix = prefixOf(m, skip);
                skipOf.insert(prefix, skip);
                exampleOf.insert(prefix, mapped[at]);
                if (base.look(m, skip).where == Look::Inside)
                    ++found[prefix];
                else
                    found.insert(prefix, found.value(prefix));
            }
        }
        int bestFound = -1;
        for (auto it = found.cbegin(); it != found.cend(); ++it) {
            const qsizetype skip = skipOf.value(it.key());
            // More found wins; then the longer base (the apps' own folders start lower); then a fixed order.
            if (it.value() > bestFound || (it.value() == bestFound && (skip > bestSkip || (skip == bestSkip && it.key() < bestPrefix)))) {
                bestFound = it.value();
                bestSkip = skip;
                bestPrefix = it.key();
            }
        }
        const Mappable& example = form(exampleOf.value(bestPrefix));
        plan.oldBase = example.root.isEmpty() ? QString(u'/') : example.root + example.separator;
        for (qsizetype i = 0; i < bestSkip; ++i)
            plan.oldBase += example.parts[i] + example.separator;
    }

    for (qsizetype i = 0; i < carried.size(); ++i) {
        if (!forms[static_cast<size_t>(i)]) {
            plan.leftAsIs << carried[i];
            continue;
        }
        // Only an entry written under the old base is looked for below the new one.
        const Mappable& m = form(i);
        const bool under = m.parts.size() > bestSkip && prefixOf(m, bestSkip) == bestPrefix;
        const Look look = under ? base.look(m, bestSkip) : Look();
        switch (look.where) {
        case Look::Inside:
            // The settings file keeps 255 bytes of a value: a longer place would read back as another.
            if (cp932::encode(QDir::toNativeSeparators(look.file)).size() > IniDocument::kMaxValueBytes)
                plan.leftAsIs << carried[i];
            else
                plan.found.insert(carried[i], look.file);
            break;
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
