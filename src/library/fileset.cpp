#include "library/fileset.h"

#include "common/ini.h"
#include "common/paths.h"
#include "common/pubfnc.h"
#include "common/readscope.h"
#include "common/search.h"
#include "favorites/favstore.h"
#include "library/appfiles.h"
#include "library/applistmodel.h"
#include "library/softinfo.h"

#include <QFileInfo>

void GetFSI(AppListModel& list, const QString& Key)
{
    for (const QString& entry : GetFavSoft(Key)) {
        QString k = getKey(entry);
        if (const softInfoCls* record = SoftInfos.find(k))
            list.add(k, record->Title);
    }
}

QString GetSendList(const QString& key, int& RT)
{
    ReadScope scope;
    const softInfoCls* record = SoftInfos.find(key);
    if (!record)
        return {};
    const QString inst = record->InstFile;
    const QString dir = DirOf(inst);
    const QString kind = GetExt(inst).toUpper();
    const QString crlf = QStringLiteral("\r\n");
    QString text;
    if (kind == QLatin1String("MKI")) {
        const QString& mki = inst;
        RT = LeadingCount(GetIni(QStringLiteral("FILES"), QStringLiteral("N"), QStringLiteral("0"), mki));
        text = JoinAppPath(dir, GetIni(QStringLiteral("FILES"), QStringLiteral("PEX"), QString(), mki)) + crlf;
        for (int i = 1; i <= RT - 1; ++i)
            text += JoinAppPath(dir, GetIni(QStringLiteral("FILES"), QString::number(i + 1), QString(), mki)) + crlf;
    } else if (kind == QLatin1String("PFS")) {
        for (const QString& line : ReadPfsLines(inst)) {
            ++RT;
            text += JoinAppPath(dir, line) + crlf;
        }
    } else if (kind == QLatin1String("PEX")) {
        RT = 1;
        return inst;
    } else {
        return {};
    }
    if (text.endsWith(crlf))
        text.chop(2);
    return text;
}

QStringList SendListPaths(const QString& text, int RT)
{
    if (RT > 1)
        return text.split(QStringLiteral("\r\n"));
    if (RT == 1)
        return {text};
    return {};
}

QStringList GetSendPaths(const QString& key)
{
    int count = 0;
    QString text = GetSendList(key, count);
    return SendListPaths(text, count);
}

qint64 GetFilesSize(const QString& key)
{
    qint64 total = 0;
    bool missing = false;
    for (const QString& path : GetSendPaths(key)) {
        QString real = FindPath(path);
        QFileInfo info(real);
        if (real.isEmpty() || !info.isFile()) {
            missing = true;
            continue;
        }
        total += (info.size() + kSectorBytes - 1) / kSectorBytes * kSectorBytes;
    }
    return missing ? -1 : total;
}
