/*
 * Path helpers built on kSep, platform folders, and the program's own files and runtime folder.
 * The functions that split names strip one pair of surrounding quotes from each part through
 * quoted(). shippedFile builds on executableDir(), which takes the folder set through
 * setExecutableDirForTesting when one is set. prepareRuntimeFolder creates the folder
 * runtimeFolder names, then leaves it to runtimeFolderIsPrivate whether the result may be used.
 */
#include "common/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

#ifndef _WIN32
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef _WIN32
#include <windows.h>
#include <shlwapi.h>
#endif

namespace {

QString programDirOverride;

}  // namespace

QString withTrailingSeparator(const QString& path)
{
    return path.endsWith(kSep) ? path : path + kSep;
}

QString withoutTrailingSeparator(const QString& path)
{
    return path.endsWith(kSep) ? path.left(path.size() - 1) : path;
}

// At most one quote goes at each end, each end on its own: "\"a b\"" gives "a b", and "\"a" gives
// "a".
QString quoted(const QString& text)
{
    QString out = text;
    if (out.startsWith(u'"'))
        out.remove(0, 1);
    if (out.endsWith(u'"'))
        out.chop(1);
    return out;
}

QString fileNameOf(const QString& path)
{
    // With no separator lastIndexOf gives -1, so mid(0) keeps the whole path.
    return quoted(path.mid(path.lastIndexOf(kSep) + 1));
}

QString withoutExtension(const QString& path)
{
    qsizetype dot = path.lastIndexOf(u'.');
    return dot < 0 ? path : quoted(path.left(dot));
}

QString extensionOf(const QString& path)
{
    qsizetype dot = path.lastIndexOf(u'.');
    return dot < 0 ? QString() : quoted(path.mid(dot + 1));
}

QStringList splitPath(const QString& path)
{
    qsizetype sep = path.lastIndexOf(kSep);
    if (sep < 0)
        return {QString(), quoted(path)};
    return {quoted(path.left(sep)), quoted(path.mid(sep + 1))};
}

// Only "WIN" and "SYS" are known; on Windows any other kind leaves the zeroed buffer and so gives
// an empty text.
QString platformDir(const QString& kind)
{
#ifdef _WIN32
    wchar_t buffer[260] = {};
    if (kind == QLatin1String("WIN"))
        GetWindowsDirectoryW(buffer, 260);
    else if (kind == QLatin1String("SYS"))
        GetSystemDirectoryW(buffer, 260);
    return QString::fromWCharArray(buffer);
#else
    // Elsewhere "WIN" stands for the user's configuration folder: XDG_CONFIG_HOME when it is
    // absolute, else ~/.config.
    if (kind == QLatin1String("WIN")) {
        QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        if (config.isEmpty() || !QDir::isAbsolutePath(config))
            config = QDir::homePath() + QStringLiteral("/.config");
        return QDir::cleanPath(config);
    }
    if (kind == QLatin1String("SYS"))
        return QStringLiteral("/usr/lib");
    return {};
#endif
}

QString relativePath(const QString& target, const QString& base)
{
#ifdef _WIN32
    wchar_t buffer[MAX_PATH] = {};
    if (!PathRelativePathToW(buffer, reinterpret_cast<const wchar_t*>(base.utf16()), FILE_ATTRIBUTE_DIRECTORY,
                             reinterpret_cast<const wchar_t*>(target.utf16()), FILE_ATTRIBUTE_NORMAL))
        return {};
    return QString::fromWCharArray(buffer).left(254);
#else
    if (!QDir::isAbsolutePath(target) || !QDir::isAbsolutePath(base))
        return {};
    QString rel = QDir(base).relativeFilePath(target);
    // A target below base gets "./": base /a with target /a/b/c gives "./b/c", while target /x
    // gives "../x".
    if (!rel.startsWith(QLatin1String("..")))
        rel = QStringLiteral("./") + rel;
    // The result has to fit the same 255-character buffer as on Windows.
    return rel.size() > 254 ? QString() : rel;
#endif
}

QString nativeSeparators(const QString& path)
{
    QString out = path;
    out.replace(u'/', kSep);
    out.replace(u'\\', kSep);
    return out;
}

QString withoutDotComponents(const QString& path)
{
    const QString dot = QString(kSep) + u'.' + kSep;
    QString out = path;
    // Repeated because neighbouring components share a separator: "a/././b" becomes "a/./b" in one
    // pass and "a/b" in the next.
    while (out.contains(dot))
        out.replace(dot, QString(kSep));
    // A leading "./" goes only when something follows it, so "./" alone stays.
    if (out.startsWith(QString(u'.') + kSep) && out.size() > 2)
        out.remove(0, 2);
    return out;
}

QString executableDir()
{
    if (!programDirOverride.isEmpty())
        return programDirOverride;
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
}

void setExecutableDirForTesting(const QString& dir) { programDirOverride = dir; }

QString shippedFile(const QString& name)
{
    const QString beside = withTrailingSeparator(executableDir()) + name;
    if (QFileInfo::exists(beside))
        return beside;
    // Next comes the shared-data folder under the program folder's parent; when neither exists,
    // the path beside the program is returned anyway.
    const QString installed =
        QDir::cleanPath(executableDir() + QStringLiteral("/../share/mokuren/") + name);
    return QFileInfo::exists(installed) ? QDir::toNativeSeparators(installed) : beside;
}

QByteArray encodeFileName(const QString& path)
{
    // An all-ASCII path is taken byte for byte; only a path with other characters goes through
    // QFile::encodeName.
    for (QChar c : path)
        if (c.unicode() >= 0x80)
            return QFile::encodeName(path);
    return path.toLatin1();
}

std::filesystem::path nativePath(const QString& path) { return std::filesystem::path(encodeFileName(path).toStdString()); }

QString decodeFileName(const char* name)
{
    const qsizetype size = static_cast<qsizetype>(std::strlen(name));
    for (qsizetype i = 0; i < size; ++i)
        if (static_cast<unsigned char>(name[i]) >= 0x80)
            return QFile::decodeName(QByteArray(name, size));
    return QString::fromLatin1(name, size);
}

bool makePrivateFolder(const QString& dir)
{
    if (dir.isEmpty())
        return false;
    QFileInfo info(dir);
    if (info.isDir())
        return true;
    if (info.exists())
        return false;
    // Parents are made first, by recursion, each with owner-only permissions; at a root the parent
    // equals the folder and the recursion stops.
    const QString parent = QFileInfo(QDir::cleanPath(info.absoluteFilePath())).absolutePath();
    if (parent != info.absoluteFilePath() && !makePrivateFolder(parent))
        return false;
    if (!QDir().mkdir(dir))
        return QFileInfo(dir).isDir();  // made by someone else meanwhile
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

QString runtimeFolder()
{
#ifdef _WIN32
    return QDir::tempPath() + QStringLiteral("/mokuren");
#else
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        return QDir::cleanPath(runtime) + QStringLiteral("/mokuren");
    // Without an absolute XDG_RUNTIME_DIR the folder lands in the shared /tmp, so its name carries
    // the user id.
    return QStringLiteral("/tmp/mokuren-%1").arg(::getuid());
#endif
}

bool runtimeFolderIsPrivate()
{
#ifdef _WIN32
    return QFileInfo(runtimeFolder()).isDir();
#else
    struct stat st {};
    if (::lstat(QFile::encodeName(runtimeFolder()).constData(), &st) != 0)
        return false;
    // lstat does not follow a link, so a symlink fails the directory test; the folder must belong
    // to this user and have no group or other permission bits.
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
#endif
}

bool prepareRuntimeFolder()
{
#ifndef _WIN32
    QByteArray folder = QFile::encodeName(runtimeFolder());
    // An existing folder is accepted here; the privacy check below decides whether it may be used.
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return false;
#else
    QDir().mkpath(runtimeFolder());
#endif
    return runtimeFolderIsPrivate();
}
