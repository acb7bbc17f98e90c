/*
 * Small helpers that shape texts for display: replacing, cutting at a NUL, summarising a list of
 * names and shortening in the middle.
 */
#include "common/texts.h"

QString replaceAll(const QString& text, const QString& find, const QString& replacement)
{
    // An empty find returns the text unchanged, which keeps the loop from never advancing.
    qsizetype at = find.isEmpty() ? -1 : text.indexOf(find);
    if (at < 0)
        return text;
    QString out;
    qsizetype from = 0;
    for (; at >= 0; at = text.indexOf(find, from)) {
        out += QStringView(text).mid(from, at - from);
        out += replacement;
        // The search resumes after each match, so "aaa" with find "aa" is replaced once.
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

QString someNames(const QStringList& names, int shown)
{
    QStringList some = names.mid(0, shown);
    if (names.size() > shown)
        some << QStringLiteral("ほか %1 件").arg(names.size() - shown);
    return some.join(QStringLiteral("、"));
}

QString middleElided(const QString& text, int shown)
{
    // A shown below 3 leaves no room for a start, an ellipsis and an end, so the text is returned
    // whole.
    if (text.size() <= shown || shown < 3)
        return text;
    // For shown 64, head is 31 and tail is 32; with the ellipsis that makes 64 characters.
    qsizetype head = (shown - 1) / 2;
    qsizetype tail = shown - 1 - head;
    // A character outside the basic plane is never cut in two.
    if (text[head - 1].isHighSurrogate())
        --head;
    if (text[text.size() - tail].isLowSurrogate())
        --tail;
    return text.first(head) + QChar(0x2026) + text.last(tail);
}
