/*
 * Finds files on disk with case ignored, the way Windows does. listDirAll reads a directory once
 * and sorts its files and subdirectories with nameLess. searchFolder walks those listings
 * depth-first and tests each file with matchWildcard, sharing one set of link targets across the
 * whole walk so that a looping link is entered only once. resolveCase maps each component of a
 * path to an existing entry, and findPath tries it in a fixed list of places. liesWithin compares
 * canonical paths.
 */
#include "common/search.h"


#include "common/nocasekey.h"
#include "common/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

#ifdef _WIN32
#include <QDirIterator>
#else
#include <dirent.h>
#include <sys/stat.h>
#endif

bool nameLess(const QString& a, const QString& b)
{
    // Most names are plain ASCII: compare those without a library call.
    const qsizetype n = std::min(a.size(), b.size());
    qsizetype i = 0;
    // Compares ASCII characters one by one after folding them, and stops at the first character at
    // or above 0x80 so that the rest goes to Qt's comparison.
    for (; i < n; ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= 0x80 || y >= 0x80)
            break;
        char16_t fx = nocase::Ascii::fold(x), fy = nocase::Ascii::fold(y);
        if (fx != fy)
            return fx < fy;
    }
    // When the loop broke early (i < n), only the tail from i onwards is compared. When it ran to
    // n, the shared part is equal without case.
    int c = i == n ? 0 : QStringView(a).mid(i).compare(QStringView(b).mid(i), Qt::CaseInsensitive);
    // When one name is a prefix of the other without case, the shorter one sorts first: "abc"
    // before "ABCD".
    if (c == 0 && i == n)
        c = a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
    // Names equal without case fall back to the case-sensitive order, so "ABC" comes before "abc"
    // ('A' 0x41 < 'a' 0x61). Because of this the order never depends on the input order.
    return c != 0 ? c < 0 : a < b;
}

DirListing listDirAll(const QString& dir)
{
    DirListing listing;
#ifdef _WIN32
    QDirIterator it(dir, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        QFileInfo info = it.fileInfo();
        (info.isDir() ? listing.dirs : listing.files) << info.fileName();
        if (info.isDir() && info.isSymLink())
            listing.linkedDirs << info.fileName();
    }
#else
    // readdir's entry types spare a stat per entry: a library walk lists
    // thousands of folders.
    QByteArray path = encodeFileName(dir);
    DIR* d = ::opendir(path.constData());
    // A directory that cannot be opened gives an empty listing.
    if (!d)
        return listing;
    // The trailing slash lets each entry name be appended directly for stat.
    if (!path.endsWith('/'))
        path += '/';
    while (dirent* e = ::readdir(d)) {
        // Skips ".", ".." and every other name beginning with a dot.
        if (e->d_name[0] == '.')
            continue;
        unsigned char type = e->d_type;
        bool link = type == DT_LNK;
        // stat follows a link, so a link is listed as whatever it points to. A broken link, where
        // stat fails, is left out.
        if (type == DT_UNKNOWN || link) {
            struct stat st {};
            if (::stat((path + e->d_name).constData(), &st) != 0)
                continue;
            // Anything that is neither a directory nor a regular file (socket, device, fifo)
            // becomes DT_UNKNOWN and is dropped below.
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        QString name = decodeFileName(e->d_name);
        if (type == DT_DIR) {
            listing.dirs << name;
            if (link)
                listing.linkedDirs << name;
        } else if (type == DT_REG) {
            listing.files << name;
        }
    }
    ::closedir(d);
#endif
    // Sorting here gives listDir, searchFile and every caller the same order on both platforms.
    std::sort(listing.files.begin(), listing.files.end(), nameLess);
    std::sort(listing.dirs.begin(), listing.dirs.end(), nameLess);
    return listing;
}

QStringList listDir(const QString& dir, DirEntries kind)
{
    DirListing listing = listDirAll(dir);
    return kind == DirEntries::Files ? listing.files : listing.dirs;
}

bool matchWildcard(const QString& pattern, const QString& name)
{
    if (pattern == QLatin1String("*.*") || pattern == QLatin1String("*"))
        return true;
    // "*.EXT", the form the library walk asks for thousands of times.
    const auto plainAfter = [&](qsizetype from) {
        for (qsizetype i = from; i < pattern.size(); ++i)
            if (pattern[i] == u'*' || pattern[i] == u'?')
                return false;
        return true;
    };
    // Takes the fast path only when nothing after "*." is a wildcard.
    if (pattern.size() >= 2 && pattern[0] == u'*' && pattern[1] == u'.' && plainAfter(2)) {
        // For "*.txt", n is 4 (".txt"), and the last 4 characters of the name are compared after
        // folding: "A.TXT" matches.
        const qsizetype n = pattern.size() - 1;
        if (name.size() < n)
            return false;
        for (qsizetype i = 0; i < n; ++i)
            if (nocase::Unicode::fold(pattern[1 + i].unicode()) !=
                nocase::Unicode::fold(name[name.size() - n + i].unicode()))
                return false;
        return true;
    }
    // Iterative glob with single-star backtracking.
    qsizetype p = 0, n = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == u'?' || nocase::Unicode::fold(pattern[p].unicode()) == nocase::Unicode::fold(name[n].unicode()))) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left at the end of the pattern match the empty rest of the name.
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

QString resolveCase(const QString& path)
{
    if (path.isEmpty())
        return {};
    // An exact path that exists is returned unchanged, without listing any directory.
    if (QFileInfo::exists(path))
        return path;
    const QString native = QDir::toNativeSeparators(path);
    const bool absolute = QDir::isAbsolutePath(native);
    const QStringList parts = native.split(kSep);
    // An absolute path starts at its root: "" before the first separator here,
    // the drive on Windows.
    QString resolved = absolute ? parts.front() : QString();
    auto join = [&](const QString& name) {
        if (resolved.isEmpty())
            return absolute ? QString(kSep) + name : name;
        return withTrailingSeparator(resolved) + name;
    };
    for (qsizetype i = absolute ? 1 : 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        // Empty parts (from doubled separators) and "." are skipped.
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        QString exact = join(part);
        // ".." is joined as it is, without being checked. The final existence test at the end
        // covers it.
        if (part == QLatin1String("..") || QFileInfo::exists(exact)) {
            resolved = exact;
            continue;
        }
        // Lists the root, or "." for the first part of a relative path.
        QString parent = resolved.isEmpty() ? (absolute ? QString(kSep) : QStringLiteral(".")) : resolved;
        QString found;
        const QStringList names = QDir(parent).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
        // When several entries differ only in case, the nameLess-first one wins: "README" rather
        // than "Readme".
        for (const QString& candidate : names)
            if (QString::compare(candidate, part, Qt::CaseInsensitive) == 0 &&
                (found.isEmpty() || nameLess(candidate, found)))
                found = candidate;
        // A component with no match at all makes the whole path fail.
        if (found.isEmpty())
            return {};
        resolved = join(found);
    }
    return !resolved.isEmpty() && QFileInfo::exists(resolved) ? resolved : QString();
}

QString findPath(const QString& name)
{
    if (name.isEmpty())
        return {};
    QString found;
    if (QDir::isAbsolutePath(name)) {
        found = resolveCase(name);
    } else {
        // The places are tried in this order, then each PATH entry. The first place that resolves
        // wins.
        QStringList places{executableDir(), QDir::currentPath(), platformDir(QStringLiteral("SYS")),
                           platformDir(QStringLiteral("WIN"))};
        places += qEnvironmentVariable("PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
        for (const QString& place : places) {
            found = resolveCase(withTrailingSeparator(QDir::toNativeSeparators(place)) + name);
            if (!found.isEmpty())
                break;
        }
        // A hit from a relative place such as the working directory is made absolute.
        if (!found.isEmpty())
            found = QDir::toNativeSeparators(QFileInfo(found).absoluteFilePath());
    }
    // The caller's buffer holds 254 characters.
    return found.size() > 254 ? QString() : found;
}

namespace {

// Folders entered through a link, by their real path: a link back up the tree
// must not send the search round in circles.
QString searchFolder(const QString& base, const QString& pattern, QSet<QString>& linkedTargets)
{
    const DirListing listing = listDirAll(base);
    // The first matching file in sorted order is taken before any subdirectory is entered.
    for (const QString& file : listing.files)
        if (matchWildcard(pattern, file))
            return base + file;
    for (const QString& sub : listing.dirs) {
        // Only linked subdirectories are tracked. Ordinary ones are always entered.
        if (listing.linkedDirs.contains(sub)) {
            const QString real = QFileInfo(base + sub).canonicalFilePath();
            // A link whose target cannot be resolved, or whose target was already entered, is
            // skipped.
            if (real.isEmpty() || linkedTargets.contains(real))
                continue;
            linkedTargets.insert(real);
        }
        QString hit = searchFolder(base + sub + kSep, pattern, linkedTargets);
        if (!hit.isEmpty())
            return hit;
    }
    return {};
}

}  // namespace

QString searchFile(const QString& dir, const QString& pattern)
{
    const QString base = withTrailingSeparator(dir);
    // Seeding the set with the start folder's real path stops a link back to the start from
    // walking the tree a second time.
    QSet<QString> linkedTargets{QFileInfo(base).canonicalFilePath()};
    return searchFolder(base, pattern, linkedTargets);
}

bool liesWithin(const QString& path, const QString& folder)
{
    const QString inner = QFileInfo(path).canonicalFilePath();
    const QString outer = QFileInfo(folder).canonicalFilePath();
    if (inner.isEmpty() || outer.isEmpty())
        return false;
    // The trailing separator keeps "/a/bc" from counting as inside "/a/b".
    return inner == outer || inner.startsWith(withTrailingSeparator(outer));
}
