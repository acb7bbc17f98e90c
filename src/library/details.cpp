#include "library/details.h"

#include "library/apprecord.h"
#include "library/fileset.h"
#include "device/devicename.h"
#include "device/devicestate.h"

#include <QSet>

#include <limits>

QString sizeText(qint64 size)
{
    return QStringLiteral("%1bytes (%2sectors)").arg(size).arg((size + 1) / kSectorBytes);
}

bool biosTooNew(const QString& bios, int deviceBiosNumber)
{
    // Read exactly in hundredths, so 1.18 never turns into 117.99999.
    qsizetype i = 0;
    while (i < bios.size() && (bios[i] == u' ' || bios[i] == u'\t'))
        ++i;
    qint64 whole = 0;
    for (; i < bios.size() && bios[i].isDigit() && bios[i].unicode() < 128; ++i)
        whole = std::min<qint64>(whole * 10 + (bios[i].unicode() - u'0'), 1'000'000'000);
    qint64 hundredths = whole * 100;
    bool beyond = false;  // nonzero digits past the hundredths
    if (i < bios.size() && bios[i] == u'.') {
        int place = 0;
        for (++i; i < bios.size() && bios[i].isDigit() && bios[i].unicode() < 128; ++i, ++place) {
            int digit = bios[i].unicode() - u'0';
            if (place == 0)
                hundredths += digit * 10;
            else if (place == 1)
                hundredths += digit;
            else if (digit != 0)
                beyond = true;
        }
    }
    return hundredths > deviceBiosNumber || (hundredths == deviceBiosNumber && beyond);
}

QString noEntryText(int limit) { return QStringLiteral("！P/ECEのファイル数が上限（%1個）に達しています").arg(limit); }

SendCheck checkSend(qint64 size, bool biosTooNew, qint64 freeBytes, int newEntries, int freeEntries, int entryLimit)
{
    if (biosTooNew)
        return {false, kBiosTooNewText};
    if (size == 0)
        return {false, kInvalidFilesText};
    if (size < 0)
        return {false, kFilesMissingText};
    if (size > freeBytes)
        return {false, kNoRoomText};
    if (newEntries > freeEntries)
        return {false, noEntryText(entryLimit)};
    return {true, QString()};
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

AppDetails describeApp(const AppRecord& app, const DeviceSeen& device, const QString& baseDir)
{
    const qint64 measured = fileSetDeviceBytes(app, baseDir);
    const AppInfo& info = app.info();
    AppDetails details;
    details.values = {app.title, info.version, info.bios, sizeText(measured), QString(), info.author, info.url, info.email};
    details.comment = info.comment;
    if (device.connected) {
        QSet<QString> newNames;
        for (const QString& path : fileSetPaths(app))
            if (const QString name = deviceNameFor(path); !device.fileNames.contains(name))
                newNames.insert(name);
        details.send = checkSend(measured, biosTooNew(info.bios, device.biosNumber), device.freeBytes,
                                 int(newNames.size()), device.entryLimit - device.fileCount, device.entryLimit);
    } else {
        // Without a device its files can still be found wanting; the rest waits for the device.
        details.send = checkSend(measured, false, std::numeric_limits<qint64>::max());
        if (details.send.canSend)
            details.send = SendCheck{false, kNotConnectedText};
    }
    details.hasReadme = !info.readme.isEmpty();
    return details;
}
