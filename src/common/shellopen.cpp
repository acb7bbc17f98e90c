/*
 * Decides what may be handed to the desktop's opener and hands it on. urlFor turns a target into a
 * URL, or into an invalid one to refuse it. The public functions filter that result further and
 * pass it to uiServices().openUrl.
 */
#include "common/shellopen.h"

#include "common/search.h"
#include "common/uiservices.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace {

// Files a desktop would run rather than show, whatever their permission bits.
bool hasProgramExtension(const QString& path)
{
    static const QStringList programs{"exe", "com", "bat", "cmd", "scr", "pif", "msi", "lnk", "vbs", "vbe",
                                      "js", "jse", "wsf", "wsh", "ps1", "hta", "cpl", "jar", "sh", "desktop",
                                      "appimage", "run", "py", "pl", "rb"};
    return programs.contains(QFileInfo(path).suffix().toLower());
}

// A scheme of two or more letters: "C:" is a drive, not an address.
bool looksLikeAddress(const QString& target)
{
    // The scheme must be at least two characters before the colon.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(target).hasMatch();
}

QUrl urlFor(const QString& target)
{
    if (looksLikeAddress(target)) {
        QUrl url(target, QUrl::StrictMode);
        QString scheme = url.scheme().toLower();
        // A web address must name a host: "http:foo" is refused.
        bool web = (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                    scheme == QLatin1String("ftp")) && !url.host().isEmpty();
        bool mail = scheme == QLatin1String("mailto") && !url.path().isEmpty();
        return url.isValid() && (web || mail) ? url : QUrl();
    }
    // A path is matched without case, component by component, and must exist.
    QString path = resolveCase(target);
    if (path.isEmpty())
        return {};
    QFileInfo info(path);
    if (info.isDir())
        return QUrl::fromLocalFile(QDir::cleanPath(info.absoluteFilePath()));
    // Refuses anything that is not a regular file, or that has the execute bit or a program
    // extension.
    if (!info.isFile() || info.isExecutable() || hasProgramExtension(path))
        return {};
    return QUrl::fromLocalFile(info.absoluteFilePath());
}

}  // namespace

bool openWebAddress(const QString& address)
{
    QUrl url = urlFor(address.trimmed());
    // Only http, https and ftp get through: mailto addresses and local paths that urlFor accepts
    // are turned away here.
    if (!url.isValid() || url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0 || url.isLocalFile())
        return false;
    uiServices().openUrl(url);
    return true;
}

bool openMailAddress(const QString& address)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address.trimmed());  // a "?" stays part of the address, never starts fields
    if (!url.isValid() || url.path().isEmpty())
        return false;
    uiServices().openUrl(url);
    return true;
}

bool shellOpen(const QString& target)
{
    QUrl url = urlFor(target);
    if (!url.isValid())
        return false;
    uiServices().openUrl(url);
    return true;
}
