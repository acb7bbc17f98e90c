/*
 * Thin wrappers over the shared UI services' folder and file dialogs that return native-separator
 * paths, or empty on cancel, plus the filter conversion pickFile feeds its dialog.
 */
#include "common/pickers.h"

#include "common/paths.h"
#include "common/uiservices.h"

#include <QDir>
#include <QStringList>

QString browseForFolder(QWidget* owner, const QString& title, const QString& initialFolder)
{
    QString chosen = uiServices().browseFolder(owner, title, initialFolder);
    return chosen.isEmpty() ? QString() : QDir::toNativeSeparators(chosen);
}

QString qtFilterFromCommonDialog(const QString& Kaku)
{
    const QStringList parts = Kaku.split(u'|');
    QStringList filters;
    // Parts are taken in pairs, and an unpaired trailing description is dropped: "Text|*.txt;
    // *.log|All|*.*" gives "Text (*.txt *.log);;All (*.*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString& p : patterns)
            p = p.trimmed();
        filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(u' '));
    }
    return filters.join(QStringLiteral(";;"));
}

QString pickFile(const QString& Kaku, const QString& iomode, const QString& N, QWidget* hwnd)
{
    // Compared upper-cased, so "open" also opens, and an empty mode saves.
    bool save = iomode.toUpper() != QLatin1String("OPEN");
    QString chosen = uiServices().fileDialog(hwnd, qtFilterFromCommonDialog(Kaku), withoutTrailingSeparator(N), save);
    return chosen.isEmpty() ? QString() : QDir::toNativeSeparators(chosen);
}
