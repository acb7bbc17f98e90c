#pragma once
// What the details panel shows for a clicked app: its rows and its size text.
#include <QList>
#include <QString>
#include <QStringList>

struct AppFileSet;
struct AppRecord;

// "8192bytes (2sectors)"; a size of -1 (a missing file) gives "-1bytes (0sectors)".
QString sizeText(qint64 size);

// The details rows in their order: captions, and the record field a double-click opens.
enum class DetailsLink { None, Web, Mail };
struct DetailsRow {
    QString caption;
    DetailsLink link = DetailsLink::None;
};
const QList<DetailsRow>& detailsRows();

// Everything the panel shows for one app.
struct AppDetails {
    QStringList values;  // one for each of detailsRows()
    QString comment;
    bool hasReadme = false;
};
// files: the app's file set as read for it (its size is what the panel shows).
AppDetails describeApp(const AppRecord& app, const AppFileSet& files);
