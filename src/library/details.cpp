/*
 * Builds what the details panel shows: a fixed list of row captions with their link kinds and, for
 * one app, the matching values, comment and readme flag. describeApp's values must follow
 * detailsRows' order one for one, blank row included.
 */
#include "library/details.h"

#include "library/apprecord.h"
#include "library/fileset.h"

QString sizeText(qint64 size)
{
    // A size of -1 gives 0 sectors, because size + 1 is 0.
    return QStringLiteral("%1bytes (%2sectors)").arg(size).arg((size + 1) / kSectorBytes);
}

const QList<DetailsRow>& detailsRows()
{
    static const QList<DetailsRow> rows = {
        {QStringLiteral("アプリケーション名")}, {QStringLiteral("バージョン番号")},
        {QStringLiteral("対応BIOSバージョン")}, {QStringLiteral("全ファイルサイズ")},
        {QString()},                            {QStringLiteral("製作者")},
        {QStringLiteral("URL"), DetailsLink::Web}, {QStringLiteral("メールアドレス"), DetailsLink::Mail},
    };
    return rows;
}

AppDetails describeApp(const AppRecord& app, const AppFileSet& files)
{
    const AppInfo& info = app.info();
    AppDetails details;
    details.values = {app.title,  info.version, info.bios, sizeText(files.deviceBytes()), QString(),
                      info.author, info.url,     info.email};
    details.comment = info.comment;
    details.hasReadme = !info.readme.isEmpty();
    return details;
}
