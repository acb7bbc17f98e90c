/*
 * Reads the number forms used in the settings file and old files: a leading count clamped to 16
 * bits, and keys numbered 1 and upward.
 */
#include "common/numbers.h"

#include <algorithm>

int leadingCount(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    qint64 value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min<qint64>(value * 10 + (text[i].unicode() - u'0'), 1 << 20);
    value = negative ? -value : value;
    return static_cast<int>(std::clamp<qint64>(value, -32768, 32767));
}

int numberedKey(QStringView key)
{
    if (key.isEmpty() || key.size() > 5 || key.front() == u'0')
        return 0;
    int value = 0;
    for (const QChar c : key) {
        if (c < u'0' || c > u'9')
            return 0;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}
