#include "common/pubfnc.h"

#include "common/uiservices.h"

QString StrReplace(const QString& text, const QString& find, const QString& replacement)
{
    if (find.isEmpty())
        return text;
    QString out;
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(find); at >= 0; at = text.indexOf(find, from)) {
        out += QStringView(text).mid(from, at - from);
        out += replacement;
        from = at + find.size();
    }
    out += QStringView(text).mid(from);
    return out;
}

QString CutNull(const QString& text)
{
    qsizetype nul = text.indexOf(QChar(u'\0'));
    return nul < 0 ? text : text.left(nul);
}

QString CaptionText(bool preRelease)
{
    QString caption = QStringLiteral("%1 Ver %2.%3").arg(kAppTitle).arg(kVersion.major).arg(kVersion.minor);
    if (preRelease)
        caption += QStringLiteral(" β%1").arg(kVersion.revision);
    return caption;
}
