#include "common/shelltarget.h"

#include "common/search.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Files a desktop would run rather than show, whatever their permission bits.
bool hasProgramExtension(const QString& path)
{
    static const QStringList programs{"exe", "com", "bat", "cmd", "scr", "pif", "msi", "lnk", "vbs", "vbe",
                                      "js", "jse", "wsf", "wsh", "ps1", "hta", "cpl", "jar", "sh", "desktop",
                                      "appimage", "run", "py", "pl", "rb"};
    return programs.contains(QFileInfo(path).suffix().toLower());
}

// Programs by their first bytes: an ELF or PE image, or a script.
bool startsLikeAProgram(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4);
    return head.startsWith("\x7f" "ELF") || head.startsWith("MZ") || head.startsWith("#!");
}

// A scheme of two or more letters: "C:" is a drive, not an address.
bool looksLikeAddress(const QString& target)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(target).hasMatch();
}

using Refusal = ShellTarget::Refusal;

}  // namespace

ShellTarget shellTarget(const QString& target)
{
    if (looksLikeAddress(target)) {
        QUrl url(target, QUrl::StrictMode);
        QString scheme = url.scheme().toLower();
        bool web = (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                    scheme == QLatin1String("ftp")) && !url.host().isEmpty();
        bool mail = scheme == QLatin1String("mailto") && !url.path().isEmpty();
        if (url.isValid() && (web || mail))
            return {url};
        return {{}, Refusal::NotAnAddress};
    }
    QString path = resolveCase(target);
    if (path.isEmpty())
        return {{}, Refusal::Missing};
    QFileInfo info(path);
    if (info.isDir())
        return {QUrl::fromLocalFile(QDir::cleanPath(info.absoluteFilePath()))};
    if (!info.isFile())
        return {{}, Refusal::Missing};
    // What the file is decides, not its execute bit: on FAT and NTFS mounts every file has one.
    if (hasProgramExtension(path) || startsLikeAProgram(path))
        return {{}, Refusal::Program};
    return {QUrl::fromLocalFile(info.absoluteFilePath())};
}

QUrl webAddressUrl(const QString& address)
{
    QUrl url = shellTarget(address.trimmed()).url;
    if (!url.isValid() || url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0 || url.isLocalFile())
        return {};
    return url;
}

QUrl mailAddressUrl(const QString& address)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address.trimmed());  // a "?" stays part of the address, never starts fields
    if (!url.isValid() || url.path().isEmpty())
        return {};
    return url;
}

