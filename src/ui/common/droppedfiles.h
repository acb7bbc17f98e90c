#pragma once
#include <QDir>
#include <QMimeData>
#include <QStringList>
#include <QUrl>

// The PC files of a drop, in native form; empty when it carries none.
inline QStringList droppedFiles(const QMimeData* data)
{
    QStringList paths;
    if (data && data->hasUrls())
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                paths << QDir::toNativeSeparators(url.toLocalFile());
    return paths;
}
