#include "library/appfiles.h"

#include "common/cp932.h"
#include "common/globals.h"
#include "common/ini.h"
#include "common/paths.h"
#include "common/pubfnc.h"
#include "common/rawfile.h"
#include "common/readscope.h"
#include "common/search.h"
#include "library/softinfo.h"

#include <QFile>

#include <array>
#include <cstring>
#include <QImageReader>
#include <QPainter>

namespace {

constexpr qint64 kTitleBytes = 24;

quint16 word(QByteArrayView bytes, int at)
{
    return static_cast<quint16>(static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8));
}
constexpr qint64 kIconBytes = 256;

// Bytes beyond the end of the file read as zero.
QByteArray readAt(RawFile& file, qint64 offset, qint64 count)
{
    QByteArray bytes = file.readAt(offset, count);
    if (bytes.size() < count)
        bytes.append(QByteArray(count - bytes.size(), '\0'));
    return bytes;
}

// An executable image read through its first block, where the header, the
// title and usually the icon lie: one read for the common case.
class PexReader {
public:
    explicit PexReader(RawFile& file) : file_(file), head_(file.readAt(0, kHeadBytes)) {}
    // count bytes at offset; the view lives as long as the reader.
    QByteArrayView at(qint64 offset, qint64 count)
    {
        if (offset + count <= head_.size())
            return QByteArrayView(head_).sliced(offset, count);
        spill_ = readAt(file_, offset, count);
        return spill_;
    }
    quint16 titleOffset() { return word(at(0, 8), 4); }
    quint16 iconOffset() { return word(at(0, 8), 6); }

private:
    static constexpr qint64 kHeadBytes = 1024;
    RawFile& file_;
    QByteArray head_;
    QByteArray spill_;  // what lies beyond the first block
};

// Opens the file as named, or under the letter case it has on disk.
bool openOnDisk(RawFile& file, const QString& path)
{
    if (file.open(path))
        return true;
    QString real = ResolveCase(path);
    return !real.isEmpty() && real != path && file.open(real);
}


QString titleOf(QByteArrayView field)
{
    qsizetype nul = field.indexOf('\0');
    QByteArrayView title = nul < 0 ? field : field.first(nul);
    return cp932::decode(title.data(), title.size());
}

QStringList readPfsFile(const QString& path);

QString xPidPath() { return AddSep(ProgramDir()) + QStringLiteral("x.pid"); }

void registerIcon(const QImage& icon)
{
    Picture1 = icon;
    ImageList1.add(CurSoft->Key, icon);
}

void registerRecord() { SoftInfos.add(CurSoft); }

// The icon block an image points at: its own, or the default icon.
QImage iconOf(PexReader& image)
{
    quint16 iconOffset = image.iconOffset();
    if (iconOffset == 0)
        return DecodeIconBlock(ReadFileBytes(DefIconPath, 0, kIconBytes));
    return DecodeIconBlock(image.at(iconOffset, kIconBytes));
}

void readTitle(PexReader& image, const QString& path)
{
    CurSoft->Title = titleOf(image.at(image.titleOffset(), kTitleBytes));
    CurSoft->Key = CutExt(path);
}

// Title and icon in one pass over the image.
// Runs use on the image at path; false when there is no such image.
template <typename Use>
bool withImage(const QString& path, Use use)
{
    RawFile file;
    if (!openOnDisk(file, path))
        return false;
    PexReader image(file);
    use(image);
    return true;
}

bool readPexTitleAndIcon(const QString& path)
{
    return withImage(path, [&](PexReader& image) {
        readTitle(image, path);
        registerIcon(iconOf(image));
    });
}

QString iniValue(const QString& file, const QString& section, const QString& key)
{
    return GetIni(section, key, QString(), file);
}

}  // namespace

QString DirOf(const QString& path) { return path.left(std::max<qsizetype>(0, path.lastIndexOf(kSep))); }

QString JoinAppPath(const QString& dir, const QString& relative) { return dir + kSep + NativeSeparators(relative); }

QByteArray ReadFileBytes(const QString& path, qint64 offset, qint64 count)
{
    RawFile file;
    if (!openOnDisk(file, path))
        return QByteArray(count, '\0');
    return readAt(file, offset, count);
}

QImage DecodeIconBlock(QByteArrayView block)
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

QImage LoadIconPicture(const QString& path)
{
    QString real = ResolveCase(path);
    QImageReader reader(real.isEmpty() ? path : real);
    QImage picture = reader.read();
    if (picture.isNull())
        return {};
    QImage icon(32, 32, QImage::Format_RGB32);
    icon.fill(Qt::white);
    QPainter painter(&icon);
    painter.drawImage(0, 0, picture);
    return icon;
}

QStringList ReadPfsLines(const QString& path)
{
    // The key and the reader of one list read it in one scope.
    static struct {
        QString path;
        quint64 scope = 0;
        QStringList lines;
    } last;
    if (ReadScope::active() && last.scope == ReadScope::generation() && last.path == path)
        return last.lines;
    QStringList lines = readPfsFile(path);
    if (ReadScope::active())
        last = {path, ReadScope::generation(), lines};
    return lines;
}

namespace {

QStringList readPfsFile(const QString& path)
{
    RawFile file;
    if (!openOnDisk(file, path))
        return {};
    QByteArray bytes = file.readAll();
    bytes.replace("\r\n", "\n").replace('\r', '\n');
    QStringList lines;
    for (const QByteArray& line : bytes.split('\n'))
        if (!line.trimmed().isEmpty())
            lines << cp932::decode(line);
    return lines;
}

}  // namespace

std::optional<QString> PfsExecutableLine(const QStringList& lines)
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

QString getKey(const QString& FN)
{
    QString kind = GetExt(FN).toUpper();
    if (kind == QLatin1String("MKI"))
        return CutExt(JoinAppPath(DirOf(FN), iniValue(FN, QStringLiteral("FILES"), QStringLiteral("PEX"))));
    if (kind == QLatin1String("PFS")) {
        std::optional<QString> exe = PfsExecutableLine(ReadPfsLines(FN));
        return exe ? CutExt(JoinAppPath(DirOf(FN), *exe)) : QString();
    }
    if (kind == QLatin1String("PEX"))
        return CutExt(FN);
    return {};
}

void LoadSoft(const QString& path)
{
    ReadScope scope;
    NewCurSoft();
    QString kind = GetExt(path).toUpper();
    if (kind == QLatin1String("MKI"))
        LoadInfoSoft(path);
    else if (kind == QLatin1String("PFS"))
        LoadPfsSoft(path);
    else if (kind == QLatin1String("PEX"))
        LoadPexSoft(path);
}

bool LoadPexSoft(const QString& path)
{
    if (!readPexTitleAndIcon(path))
        return false;
    CurSoft->InstFile = path;
    registerRecord();
    return true;
}

bool LoadPfsSoft(const QString& path)
{
    std::optional<QString> exe = PfsExecutableLine(ReadPfsLines(path));
    if (!exe || !readPexTitleAndIcon(JoinAppPath(DirOf(path), *exe)))
        return false;
    CurSoft->InstFile = path;
    registerRecord();
    return true;
}

bool LoadInfoSoft(const QString& path)
{
    ReadScope scope;
    const QString& mki = path;
    const QString dir = DirOf(path);
    softInfoCls& s = *CurSoft;
    s.Title = iniValue(mki, QStringLiteral("INSTALL"), QStringLiteral("TITLE"));
    s.Version = iniValue(mki, QStringLiteral("INSTALL"), QStringLiteral("VERSION"));
    s.Bios = iniValue(mki, QStringLiteral("INSTALL"), QStringLiteral("BIOS"));
    s.Message = StrReplace(iniValue(mki, QStringLiteral("INSTALL"), QStringLiteral("MESSAGE")), QStringLiteral("$n"), QStringLiteral("\r\n"));
    const QString pex = iniValue(mki, QStringLiteral("FILES"), QStringLiteral("PEX"));
    s.Key = CutExt(JoinAppPath(dir, pex));
    s.InstFile = path;
    s.Name = iniValue(mki, QStringLiteral("CREATOR"), QStringLiteral("NAME"));
    s.Url = iniValue(mki, QStringLiteral("CREATOR"), QStringLiteral("URL"));
    s.Email = iniValue(mki, QStringLiteral("CREATOR"), QStringLiteral("EMAIL"));
    s.Update = iniValue(mki, QStringLiteral("CREATOR"), QStringLiteral("UPDATE"));
    s.Readme = iniValue(mki, QStringLiteral("INSTALL"), QStringLiteral("README"));
    if (!s.Readme.isEmpty())
        s.Readme = JoinAppPath(dir, s.Readme);
    if (pex.isEmpty())
        return false;
    const QString icon = iniValue(mki, QStringLiteral("INSTALL"), QStringLiteral("ICON"));
    QImage picture = icon.isEmpty() ? QImage() : LoadIconPicture(JoinAppPath(dir, icon));
    if (!picture.isNull())
        registerIcon(picture);
    else
        ReadPexIcon(JoinAppPath(dir, pex));  // also when the ICON picture cannot be read
    registerRecord();
    return true;
}

bool ReadPexTitle(const QString& path)
{
    return withImage(path, [&](PexReader& image) { readTitle(image, path); });
}

void ReadPexIcon(const QString& path)
{
    if (!withImage(path, [](PexReader& image) { registerIcon(iconOf(image)); }))
        registerIcon(DecodeIconBlock(ReadFileBytes(xPidPath(), 0, kIconBytes)));
}
