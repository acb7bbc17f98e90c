#include "library/appfiles.h"

#include "common/cp932.h"
#include "common/paths.h"
#include "common/rawfile.h"
#include "common/readscope.h"
#include "common/search.h"
#include "library/imagefile.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include <array>
#include <cstring>

namespace {

QStringList readFileSetFile(const QString& path)
{
    RawFile file;
    if (!openOnDisk(file, path))
        return {};
    QByteArray bytes = file.readAll();
    // An end-of-file mark (^Z) ends the text, as in an INI file.
    if (const qsizetype mark = bytes.indexOf('\x1A'); mark >= 0)
        bytes.truncate(mark);
    // Lines end with CR LF, LF or CR; blank lines are no entries, so every
    // CR and LF simply ends a line.
    QStringList lines;
    const char* const end = bytes.constEnd();
    for (const char* from = bytes.constBegin(); from < end;) {
        const char* to = from;
        while (to < end && *to != '\r' && *to != '\n')
            ++to;
        const QByteArrayView line(from, to - from);
        if (!line.trimmed().isEmpty())
            lines << cp932::decode(line.data(), line.size());
        from = to + 1;
    }
    return lines;
}

}  // namespace

InstallFileKind installFileKindOf(const QString& path)
{
    const QString ext = extensionOf(path);
    // Compared as toUpper() would give it, without making the copy: a scan asks
    // this of thousands of files.
    const auto is = [&](QLatin1String upper) {
        if (ext.size() != upper.size())
            return false;
        for (qsizetype i = 0; i < ext.size(); ++i)
            if (ext[i].toUpper() != QLatin1Char(upper[i]))
                return false;
        return true;
    };
    if (is(QLatin1String("MKI")))
        return InstallFileKind::InfoFile;
    if (is(QLatin1String("PFS")))
        return InstallFileKind::FileSetList;
    if (is(QLatin1String("PEX")))
        return InstallFileKind::Image;
    return InstallFileKind::Other;
}

QString dirOf(const QString& path) { return path.left(std::max<qsizetype>(0, path.lastIndexOf(kSep))); }

QString joinAppPath(const QString& dir, const QString& relative)
{
    // Built in one allocation: a scan joins two paths for every info file.
    QString path;
    path.reserve(dir.size() + 1 + relative.size());
    path += dir;
    path += kSep;
    path += nativeSeparators(relative);
    return path;
}

QByteArray readFileBytes(const QString& path, qint64 offset, qint64 count)
{
    RawFile file;
    if (!openOnDisk(file, path))
        return QByteArray(count, '\0');
    return readPadded(file, offset, count);
}

QImage decodeIconBlock(QByteArrayView block)
{
    // Each byte holds four pixels: one table lookup gives all four greys.
    static const auto fourPixels = [] {
        static const uchar grey[4] = {255, 170, 85, 0};  // 255 x (1 - v/3), rounded
        std::array<std::array<uchar, 4>, 256> table{};
        for (int b = 0; b < 256; ++b)
            table[b] = {grey[b >> 6], grey[(b >> 4) & 3], grey[(b >> 2) & 3], grey[b & 3]};
        return table;
    }();
    QImage image(32, 32, QImage::Format_Grayscale8);
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.constData());
    const qsizetype available = block.size();
    uchar* pixels = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (int y = 0; y < 32; ++y) {
        uchar* row = pixels + y * stride;
        for (int b = 0; b < 8; ++b) {
            int at = 8 * y + b;
            std::memcpy(row + 4 * b, fourPixels[at < available ? bytes[at] : 0].data(), 4);
        }
    }
    return image;
}

QImage loadIconPicture(const QString& path)
{
    QString real = resolveCase(path);
    if (real.isEmpty() || !QFileInfo(real).isFile())
        return {};  // a pipe or folder by that name is no picture
    QImageReader reader(real);
    QImage picture = reader.read();
    if (picture.isNull())
        return {};
    QImage icon(32, 32, QImage::Format_RGB32);
    icon.fill(Qt::white);
    QPainter painter(&icon);
    painter.drawImage(0, 0, picture);
    return icon;
}

QStringList readFileSetLines(const QString& path)
{
    // The key and the reader of one list read it in one scope.
    static struct {
        QString path;
        quint64 scope = 0;
        QStringList lines;
    } last;
    if (ReadScope::active() && last.scope == ReadScope::generation() && last.path == path)
        return last.lines;
    QStringList lines = readFileSetFile(path);
    if (ReadScope::active())
        last = {path, ReadScope::generation(), lines};
    return lines;
}

std::optional<QString> fileSetExecutableLine(const QStringList& lines)
{
    std::optional<QString> found;
    for (const QString& line : lines) {
        qsizetype dot = line.lastIndexOf(u'.');
        QStringView ext = dot < 0 ? QStringView(line) : QStringView(line).mid(dot + 1);
        if (ext.compare(QLatin1String("PEX"), Qt::CaseInsensitive) == 0)
            found = line;
    }
    return found;
}
