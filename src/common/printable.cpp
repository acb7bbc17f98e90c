/*
 * Builds a copy of the text in one pass, escaping each invisible or cursor-moving character and
 * keeping every other character as it is.
 */
#include "common/printable.h"

QString printableText(QStringView text, bool keepLineBreaks)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A CR counts as a line break only right before an LF; a lone CR is always escaped as \r.
        const bool lineBreak = c == u'\n' || (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n');
        if (keepLineBreaks && lineBreak)
            shown += QChar(c);
        else if (c == u'\t')
            shown += QStringLiteral("\\t");
        else if (c == u'\n')
            shown += QStringLiteral("\\n");
        else if (c == u'\r')
            shown += QStringLiteral("\\r");
        else if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
            shown += QStringLiteral("\\x%1").arg(int(c), 2, 16, QLatin1Char('0'));
        else if (text[i].category() == QChar::Other_Format || c == 0x2028 || c == 0x2029)
            shown += QStringLiteral("\\u{%1}").arg(int(c), 4, 16, QLatin1Char('0'));
        else
            shown += QChar(c);
    }
    return shown;
}
