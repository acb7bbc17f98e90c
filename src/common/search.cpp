#include "common/search.h"

#include "common/paths.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

bool NameLess(const QString& a, const QString& b)
{
    int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

QStringList ListDir(const QString& dir, DirEntries kind)
{
    QDir::Filters filters = (kind == DirEntries::Files ? QDir::Files : QDir::Dirs) | QDir::NoDotAndDotDot;
    QStringList names = QDir(dir).entryList(filters, QDir::Unsorted);
    std::sort(names.begin(), names.end(), NameLess);
    return names;
}

bool MatchWildcard(const QString& pattern, const QString& name)
{
    if (pattern == QLatin1String("*.*") || pattern == QLatin1String("*"))
        return true;
    // Iterative glob with single-star backtracking.
    qsizetype p = 0, n = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == u'?' || pattern[p].toCaseFolded() == name[n].toCaseFolded())) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

QString ResolveCase(const QString& path)
{
    if (path.isEmpty())
        return {};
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
        return AddSep(resolved) + name;
    };
    for (qsizetype i = absolute ? 1 : 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        QString exact = join(part);
        if (part == QLatin1String("..") || QFileInfo::exists(exact)) {
            resolved = exact;
            continue;
        }
        QString parent = resolved.isEmpty() ? (absolute ? QString(kSep) : QStringLiteral(".")) : resolved;
        QString found;
        const QStringList names = QDir(parent).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
        for (const QString& candidate : names)
            if (QString::compare(candidate, part, Qt::CaseInsensitive) == 0 &&
                (found.isEmpty() || NameLess(candidate, found)))
                found = candidate;
        if (found.isEmpty())
            return {};
        resolved = join(found);
    }
    return !resolved.isEmpty() && QFileInfo::exists(resolved) ? resolved : QString();
}

QString FindPath(const QString& name)
{
    if (name.isEmpty())
        return {};
    QString found;
    if (QDir::isAbsolutePath(name)) {
        found = ResolveCase(name);
    } else {
        QStringList places{ProgramDir(), QDir::currentPath(), GetWinDir(QStringLiteral("SYS")),
                           GetWinDir(QStringLiteral("WIN"))};
        places += qEnvironmentVariable("PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
        for (const QString& place : places) {
            found = ResolveCase(AddSep(QDir::toNativeSeparators(place)) + name);
            if (!found.isEmpty())
                break;
        }
        if (!found.isEmpty())
            found = QDir::toNativeSeparators(QFileInfo(found).absoluteFilePath());
    }
    // The caller's buffer holds 254 characters.
    return found.size() > 254 ? QString() : found;
}

QString SearchFile(const QString& dir, const QString& pattern)
{
    QString base = AddSep(dir);
    for (const QString& file : ListDir(base, DirEntries::Files))
        if (MatchWildcard(pattern, file))
            return base + file;
    const QStringList subdirs = ListDir(base, DirEntries::Dirs);
    for (const QString& sub : subdirs) {
        QString hit = SearchFile(base + sub + kSep, pattern);
        if (!hit.isEmpty())
            return hit;
    }
    return {};
}
