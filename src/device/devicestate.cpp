#include "device/devicestate.h"

#include "common/cp932.h"

#include <algorithm>
#include <limits>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

template <typename T>
T clampTo(qint64 v)
{
    return static_cast<T>(std::clamp<qint64>(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

// The text up to its first blank; empty when there is no blank.
QByteArrayView upToBlank(QByteArrayView text)
{
    qsizetype blank = text.indexOf(' ');
    return blank < 0 ? QByteArrayView() : text.first(blank);
}

// What follows the first occurrence of ch; the whole text when there is none.
QByteArrayView after(QByteArrayView text, char ch)
{
    qsizetype at = text.indexOf(ch);
    return at < 0 ? text : text.sliced(at + 1);
}

}  // namespace

qint64 leadingNumber(QByteArrayView text)
{
    qsizetype i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    qint64 value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<qint64>(value * 10 + (text[i] - '0'), std::numeric_limits<qint32>::max());
    return value;
}

DeviceListing parseDeviceListing(const QByteArray& text, bool cut)
{
    DeviceListing listing;
    listing.complete = !cut;
    const QList<QByteArray> pieces = text.split('\n');
    int count = 0;
    QByteArray summaryLine;
    if (cut) {
        // What follows the last line end is a piece of a line; the summary, when
        // the cut spared it, is the last whole line, the only one without a ":".
        count = static_cast<int>(pieces.size()) - 1;
        if (count > 0 && !pieces[count - 1].contains(':'))
            summaryLine = pieces[--count];
    } else {
        // Without a final line end there is no empty last piece; a text without
        // any line end at all is read as a summary alone.
        count = std::max(0, static_cast<int>(pieces.size()) - 2);
        summaryLine = pieces.value(count);
    }
    QByteArrayView summary = summaryLine;
    while (!summary.isEmpty() && isBlank(summary.front()))
        summary = summary.sliced(1);
    listing.fileCount = clampTo<qint16>(count);
    listing.freeSectors = clampTo<qint16>(leadingNumber(upToBlank(summary)));
    qsizetype blank = summary.indexOf(' ');
    QByteArrayView rest = blank < 0 ? QByteArrayView() : summary.sliced(blank + 1);
    listing.freeBytes = clampTo<qint32>(leadingNumber(upToBlank(after(rest, '('))));

    for (int i = 0; i < count; ++i) {
        QByteArrayView line = after(pieces[i], ':');
        qsizetype last = line.lastIndexOf(' ');
        DeviceFile file;
        file.name = cp932::decode(last < 0 ? line.toByteArray() : line.sliced(last + 1).toByteArray());
        file.size = clampTo<qint32>(last < 0 ? 0 : leadingNumber(line.first(last)));
        listing.files.append(file);
    }
    return listing;
}

QString freeSpaceText(const DeviceListing& listing)
{
    return QStringLiteral("%1 sectors ( %2 bytes ) Free").arg(listing.freeSectors).arg(listing.freeBytes);
}

QStringList DeviceListing::names() const
{
    QStringList out;
    for (int i = 0; i < listedCount(); ++i)
        out << files[i].name;
    return out;
}
