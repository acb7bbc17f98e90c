/*
 * Reads an app's file set from its install file and finds it on disk. fileSetText builds the set
 * as CR LF-joined paths and reports how many there are. fileSetPathsFromText splits that text
 * using the count. foundFile checks each path against the root that fileSetRoot picks.
 * readAppFileSet gathers paths, found files and sizes in one pass, and deviceBytes and bytes total
 * them. Each fileSetText call adds one to a process-wide atomic counter.
 */
#include "library/fileset.h"

#include "common/ini.h"
#include "common/numbers.h"
#include "common/paths.h"
#include "common/search.h"
#include "library/appfiles.h"
#include "library/applibrary.h"
#include "library/applistmodel.h"
#include "library/appreader.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

// Atomic, so increments from reads on different threads all count.
std::atomic<quint64> fileSetReads{0};

}  // namespace

quint64 fileSetReadCount() { return fileSetReads.load(); }

QString fileSetText(const AppRecord& app, int& count)
{
    // For an info file and an image, count is assigned; for a list, it is increased once per line,
    // so callers start it at 0.
    ++fileSetReads;
    const QString inst = app.installFile;
    const QString dir = dirOf(inst);
    const InstallFileKind kind = installFileKindOf(inst);
    const QString crlf = QStringLiteral("\r\n");
    QString text;
    if (kind == InstallFileKind::InfoFile) {
        // One pass over the section, each numbered key put in its slot: "N" may
        // ask for tens of thousands of files, most of them usually missing.
        const auto section = readIniSection(QStringLiteral("FILES"), inst);
        static const IniName countKey{QStringLiteral("N")};
        static const IniName imageKey{QStringLiteral("PEX")};
        const QString* countText = nullptr;
        const QString* image = nullptr;
        for (const auto& [key, value] : section) {  // names are unique: the first of each was kept
            const IniName name{key};
            if (name == countKey)
                countText = &value;
            else if (name == imageKey)
                image = &value;
        }
        // N counts the image as well: the PEX path is the first line and keys 2 to N follow. For
        // example, N=3, PEX=a.pex, 2=b.dat and no 3 give three lines: dir\a.pex, dir\b.dat and the
        // missing entry.
        count = countText ? leadingCount(*countText) : 0;  // absent reads as 0
        // The slots are indexed directly by key number, 0 to count, with at least two slots.
        std::vector<const QString*> numbered(std::max(count + 1, 2), nullptr);
        for (const auto& [key, value] : section)
            if (const int i = numberedKey(key); i >= 2 && i <= count)
                numbered[i] = &value;
        // A slot with no key still takes a line (the folder joined with an empty name), so the
        // line count stays equal to the count.
        const QString missing = joinAppPath(dir, QString{});
        text = joinAppPath(dir, image ? *image : QString{}) + crlf;
        text.reserve(text.size() + qsizetype(std::max(count - 1, 0)) * (missing.size() + 16));
        for (int i = 2; i <= count; ++i) {
            text += numbered[i] ? joinAppPath(dir, *numbered[i]) : missing;
            text += crlf;
        }
    } else if (kind == InstallFileKind::FileSetList) {
        for (const QString& line : readFileSetLines(inst)) {
            ++count;
            text += joinAppPath(dir, line) + crlf;
        }
    } else if (kind == InstallFileKind::Image) {
        count = 1;
        // The image alone is the whole set and is returned without a CR LF.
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
    // The count, not the text, decides: more than 1 splits the text, 1 returns it whole, and 0 or
    // less gives an empty list.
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

QString fileSetRoot(const QString& installFile, const QString& baseDir)
{
    const QString own = dirOf(installFile);
    // The base directory wins only when it is non-empty and holds the install file's folder; its
    // trailing separator is removed.
    return !baseDir.isEmpty() && liesWithin(own, baseDir) ? withoutTrailingSeparator(baseDir) : own;
}

namespace {

// The file on disk for one listed path, or empty when it is missing or lies outside root.
QString foundFile(const QString& path, const QString& root)
{
    const QString real = resolveCase(path);
    // A path counts as found only when the resolved name is an existing regular file inside root;
    // the result is cleaned and given native separators.
    return !real.isEmpty() && QFileInfo(real).isFile() && liesWithin(real, root)
               ? QDir::toNativeSeparators(QDir::cleanPath(real))
               : QString();
}

}  // namespace

QStringList fileSetFiles(const AppRecord& app, const QString& baseDir)
{
    const QString root = fileSetRoot(app.installFile, baseDir);
    QStringList files;
    for (const QString& path : fileSetPaths(app))
        files << foundFile(path, root);
    return files;
}

AppFileSet readAppFileSet(const AppRecord& app, const QString& baseDir)
{
    // The install file is read once for the whole set. paths, files and sizes line up index by
    // index.
    const QString root = fileSetRoot(app.installFile, baseDir);
    AppFileSet set;
    set.paths = fileSetPaths(app);
    for (const QString& path : set.paths) {
        const QString file = foundFile(path, root);
        set.files << file;
        set.sizes << (file.isEmpty() ? -1 : QFileInfo(file).size());
    }
    return set;
}

qint64 AppFileSet::deviceBytes() const
{
    qint64 total = 0;
    for (const qint64 size : sizes) {
        if (size < 0)
            return -1;
        total += sectorsFor(size) * kSectorBytes;
    }
    return total;
}

qint64 fileSetDeviceBytes(const AppRecord& app, const QString& baseDir)
{
    // Reads the install file and stats each file afresh on every call.
    return readAppFileSet(app, baseDir).deviceBytes();
}

qint64 AppFileSet::bytes() const
{
    qint64 total = 0;
    // Unlike deviceBytes, missing files count as 0 here rather than making the total -1.
    for (const qint64 size : sizes)
        total += std::max<qint64>(size, 0);
    return total;
}
