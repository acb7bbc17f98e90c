#include "device/devicestate.h"

#include "common/cp932.h"
#include "device/devicename.h"

#include <QSet>

#include <limits>

namespace {

// Reads one line of the listing from the front, field by field; any field
// not where the form puts it fails the line.
class LineReader {
public:
    explicit LineReader(QByteArrayView line) : line_(line) {}
    void blanks()
    {
        while (at_ < line_.size() && line_[at_] == ' ')
            ++at_;
    }
    // Decimal digits, at most limit in value; nullopt when none or too many.
    std::optional<qint64> number(qint64 limit)
    {
        const qsizetype from = at_;
        qint64 value = 0;
        for (; at_ < line_.size() && line_[at_] >= '0' && line_[at_] <= '9'; ++at_) {
            value = value * 10 + (line_[at_] - '0');
            if (value > limit)
                return std::nullopt;
        }
        return at_ > from ? std::optional<qint64>(value) : std::nullopt;
    }
    bool word(QByteArrayView text)
    {
        if (!line_.sliced(at_).startsWith(text))
            return false;
        at_ += text.size();
        return true;
    }
    QByteArrayView rest() const { return line_.sliced(at_); }
    bool atEnd() const { return at_ == line_.size(); }

private:
    QByteArrayView line_;
    qsizetype at_ = 0;
};

// "  0:       3 a.pex": the index, the size and the name after one blank.
std::optional<DeviceFile> fileLine(QByteArrayView line)
{
    LineReader r(line);
    r.blanks();
    if (!r.number(std::numeric_limits<qint32>::max()) || !r.word(":"))
        return std::nullopt;
    r.blanks();
    const std::optional<qint64> size = r.number(std::numeric_limits<qint32>::max());
    if (!size || !r.word(" "))
        return std::nullopt;
    const QByteArrayView name = r.rest();
    if (name.isEmpty() || name.size() > kDeviceNameBytes || name.contains(' ') || name.contains(':'))
        return std::nullopt;
    return DeviceFile{cp932::decode(name.toByteArray()), static_cast<qint32>(*size)};
}

// "  127 sectors (520192 bytes free)": the free sectors, and their bytes.
std::optional<std::pair<int, qint64>> summaryLine(QByteArrayView line)
{
    LineReader r(line);
    r.blanks();
    const std::optional<qint64> sectors = r.number(kMostDeviceSectors);
    if (!sectors || !r.word(" sectors ("))
        return std::nullopt;
    const std::optional<qint64> bytes = r.number(std::numeric_limits<qint32>::max());
    if (!bytes || !r.word(" bytes free)") || !r.atEnd() || *bytes != *sectors * kDeviceSectorBytes)
        return std::nullopt;
    return std::pair<int, qint64>(static_cast<int>(*sectors), *bytes);
}

}  // namespace

bool isDeviceBiosVersion(int major, int minor) { return major >= 0 && major <= 9 && minor >= 0 && minor <= 99; }

std::optional<DeviceListing> parseDeviceListing(const QByteArray& text, bool cut)
{
    if (text.contains('\0'))
        return std::nullopt;
    DeviceListing listing;
    listing.complete = !cut;
    QList<QByteArrayView> lines;
    for (qsizetype from = 0, end = 0; (end = text.indexOf('\n', from)) >= 0; from = end + 1)
        lines << QByteArrayView(text).sliced(from, end - from);
    // A whole listing ends in its line end; a cut one loses what follows its last.
    if (!cut && !text.endsWith('\n'))
        return std::nullopt;
    std::optional<std::pair<int, qint64>> summary;
    if (!lines.isEmpty())
        summary = summaryLine(lines.last());
    if (summary)
        lines.removeLast();
    else if (!cut)
        return std::nullopt;
    if (lines.size() > kMostDeviceEntries)
        return std::nullopt;
    // Two names are one when the program reads them alike (bytes that are
    // not CP932 may decode alike): the copies would land on one file.
    QSet<QString> seen;
    for (const QByteArrayView line : std::as_const(lines)) {
        std::optional<DeviceFile> file = fileLine(line);
        if (!file || seen.contains(file->name))
            return std::nullopt;
        seen.insert(file->name);
        listing.files.append(*file);
    }
    listing.fileCount = static_cast<qint16>(listing.files.size());
    if (summary) {
        listing.freeSectors = static_cast<qint16>(summary->first);
        listing.freeBytes = static_cast<qint32>(summary->second);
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
