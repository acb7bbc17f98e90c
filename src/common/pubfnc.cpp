/*
 * Small text helpers: substitution, cutting at a NUL, the program's caption, parsing of leading
 * counts and numbered keys, and shortening of name lists and long texts for display.
 */
#include "common/pubfnc.h"

#include <algorithm>

QString replaceAll(const QString& text, const QString& find, const QString& replacement)
{
    // An empty find would match everywhere, so the text comes back unchanged.
    qsizetype at = find.isEmpty() ? -1 : text.indexOf(find);
    if (at < 0)
        return text;
    QString out;
    qsizetype from = 0;
    for (; at >= 0; at = text.indexOf(find, from)) {
        out += QStringView(text).mid(from, at - from);
        out += replacement;
        // Searching resumes after the match, so matches never overlap: "aaa" with "aa" replaced by
        // "b" gives "ba".
        from = at + find.size();
    }
    out += QStringView(text).mid(from);
    return out;
}

QString upToFirstNul(const QString& text)
{
    qsizetype nul = text.indexOf(QChar(u'\0'));
    return nul < 0 ? text : text.left(nul);
}

QString versionNumberText() { return QStringLiteral("%1.%2").arg(kVersion.major).arg(kVersion.minor); }

QString captionText(bool preRelease)
{
    QString caption = QStringLiteral("%1 Ver %2").arg(kAppTitle, versionNumberText());
    if (preRelease)
        caption += QStringLiteral(" β%1").arg(kVersion.revision);
    return caption;
}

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
    // Rejecting a leading zero also rejects "0" itself, so 0 always means not a numbered key.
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

QString someNames(const QStringList& names, int shown)
{
    QStringList some = names.mid(0, shown);
    // 12 names with shown 10 give ten names followed by "ほか 2 件".
    if (names.size() > shown)
        some << QStringLiteral("ほか %1 件").arg(names.size() - shown);
    return some.join(QStringLiteral("、"));
}

QString middleElided(const QString& text, int shown)
{
    if (text.size() <= shown || shown < 3)
        return text;
    qsizetype head = (shown - 1) / 2;
    // shown 64 gives head 31 and tail 32, 64 characters with the ellipsis; each surrogate
    // adjustment below makes it one less.
    qsizetype tail = shown - 1 - head;
    // A character outside the basic plane is never cut in two.
    if (text[head - 1].isHighSurrogate())
        --head;
    if (text[text.size() - tail].isLowSurrogate())
        --tail;
    return text.first(head) + QChar(0x2026) + text.last(tail);
}
