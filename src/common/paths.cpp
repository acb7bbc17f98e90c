#include "common/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstring>

#ifdef _WIN32
#include <windows.h>
#include <shlwapi.h>
#endif

namespace {

QString programDirOverride;

}  // namespace

QString AddSep(const QString& path)
{
    return path.endsWith(kSep) ? path : path + kSep;
}

QString CutSep(const QString& path)
{
    return path.endsWith(kSep) ? path.left(path.size() - 1) : path;
}

QString DQuote(const QString& text)
{
    QString out = text;
    if (out.startsWith(u'"'))
        out.remove(0, 1);
    if (out.endsWith(u'"'))
        out.chop(1);
    return out;
}

QString GetFileName(const QString& path)
{
    return DQuote(path.mid(path.lastIndexOf(kSep) + 1));
}

QString CutExt(const QString& path)
{
    qsizetype dot = path.lastIndexOf(u'.');
    return dot < 0 ? path : DQuote(path.left(dot));
}

QString GetExt(const QString& path)
{
    qsizetype dot = path.lastIndexOf(u'.');
    return dot < 0 ? QString() : DQuote(path.mid(dot + 1));
}

QStringList SplitPath(const QString& path)
{
    qsizetype sep = path.lastIndexOf(kSep);
    if (sep < 0)
        return {QString(), DQuote(path)};
    return {DQuote(path.left(sep)), DQuote(path.mid(sep + 1))};
}

QString GetWinDir(const QString& kind)
{
#ifdef _WIN32
    wchar_t buffer[260] = {};
    if (kind == QLatin1String("WIN"))
        GetWindowsDirectoryW(buffer, 260);
    else if (kind == QLatin1String("SYS"))
        GetSystemDirectoryW(buffer, 260);
    return QString::fromWCharArray(buffer);
#else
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

QString GetRelPath(const QString& target, const QString& base)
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
    if (!rel.startsWith(QLatin1String("..")))
        rel = QStringLiteral("./") + rel;
    // The result has to fit the same 255-character buffer as on Windows.
    return rel.size() > 254 ? QString() : rel;
#endif
}

QString NativeSeparators(const QString& path)
{
    QString out = path;
    out.replace(u'/', kSep);
    out.replace(u'\\', kSep);
    return out;
}

QString ProgramDir()
{
    if (!programDirOverride.isEmpty())
        return programDirOverride;
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
}

void SetProgramDirForTesting(const QString& dir) { programDirOverride = dir; }

QByteArray EncodeFileName(const QString& path)
{
    for (QChar c : path)
        if (c.unicode() >= 0x80)
            return QFile::encodeName(path);
    return path.toLatin1();
}

QString DecodeFileName(const char* name)
{
    const qsizetype size = static_cast<qsizetype>(std::strlen(name));
    for (qsizetype i = 0; i < size; ++i)
        if (static_cast<unsigned char>(name[i]) >= 0x80)
            return QFile::decodeName(QByteArray(name, size));
    return QString::fromLatin1(name, size);
}
