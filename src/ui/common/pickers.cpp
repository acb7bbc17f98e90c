/*
 * Wraps the UI-services folder and file dialogs, converting the settings' pipe-separated filters
 * to Qt's form and the results to native separators.
 */
#include "ui/common/pickers.h"

#include "common/paths.h"
#include "ui/common/uiservices.h"

#include <QDir>
#include <QStringList>

QString browseForFolder(QWidget* owner, const QString& title, const QString& initialFolder)
{
    QString chosen = uiServices().browseFolder(owner, title, initialFolder);
    // A cancelled dialog stays an empty string.
    return chosen.isEmpty() ? QString() : QDir::toNativeSeparators(chosen);
}

QString qtFilterFrom(const QString& filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    // Takes description and patterns in pairs, and a lone trailing part is dropped: "Text|*.txt;
    // *.log|All|*" becomes "Text (*.txt *.log);;All (*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString& p : patterns)
            p = p.trimmed();
        filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(u' '));
    }
    return filters.join(QStringLiteral(";;"));
}

QString pickFile(const QString& filter, PickMode mode, const QString& initialPath, QWidget* owner)
{
    // The initial path loses any trailing separator before it reaches the dialog; Save selects the
    // save form.
    QString chosen = uiServices().fileDialog(owner, qtFilterFrom(filter), withoutTrailingSeparator(initialPath),
                                             mode == PickMode::Save);
    return chosen.isEmpty() ? QString() : QDir::toNativeSeparators(chosen);
}

QStringList pickFiles(const QString& filter, QWidget* owner)
{
    QStringList chosen = uiServices().openFiles(owner, qtFilterFrom(filter));
    for (QString& file : chosen)
        file = QDir::toNativeSeparators(file);
    return chosen;
}
