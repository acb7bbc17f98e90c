#include "library/appfiles.h"

#include "common/cp932.h"
#include "common/globals.h"
#include "common/ini.h"
#include "common/paths.h"
#include "common/pubfnc.h"
#include "common/search.h"
#include "library/softinfo.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>

namespace {

constexpr qint64 kTitleBytes = 24;
constexpr qint64 kIconBytes = 256;

QByteArray readAt(QFile& file, qint64 offset, qint64 count)
{
    QByteArray bytes;
    if (file.seek(offset))
        bytes = file.read(count);
    if (bytes.size() < count)
        bytes.append(QByteArray(count - bytes.size(), '\0'));
    return bytes;
}

quint16 word(const QByteArray& bytes, int at)
{
    return static_cast<quint16>(static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

QString titleOf(const QByteArray& field)
{
    qsizetype nul = field.indexOf('\0');
    return cp932::decode(nul < 0 ? field : field.left(nul));
}

QString xPidPath() { return AddSep(ProgramDir()) + QStringLiteral("x.pid"); }

// An existing file under the name written, whatever its letter case on disk.
QString onDisk(const QString& path)
{
    QString real = ResolveCase(path);
    return real.isEmpty() ? path : real;
}

void registerIcon(const QImage& icon)
{
    Picture1 = icon;
    ImageList1.add(CurSoft->Key, icon);
}

void registerRecord() { SoftInfos.add(CurSoft); }

// The icon block an existing image points at: its own, or the default icon.
QByteArray iconBlockOf(QFile& image, const QByteArray& header)
{
    quint16 iconOffset = word(header, 6);
    if (iconOffset == 0)
        return ReadFileBytes(onDisk(DefIconPath), 0, kIconBytes);
    return readAt(image, iconOffset, kIconBytes);
}

// Title and icon in one pass over the image.
bool readPexTitleAndIcon(const QString& path)
{
    QString real = FindPath(path);
    if (real.isEmpty())
        return false;
    QFile image(real);
    if (!image.open(QIODevice::ReadOnly))
        return false;
    QByteArray header = readAt(image, 0, 8);
    CurSoft->Title = titleOf(readAt(image, word(header, 4), kTitleBytes));
    CurSoft->Key = CutExt(path);
    registerIcon(DecodeIconBlock(iconBlockOf(image, header)));
    return true;
}

QString iniValue(const QString& file, const char* section, const char* key)
{
    return GetIni(QString::fromLatin1(section), QString::fromLatin1(key), QString(), file);
}

}  // namespace

QString DirOf(const QString& path) { return path.left(std::max<qsizetype>(0, path.lastIndexOf(kSep))); }

QString JoinAppPath(const QString& dir, const QString& relative) { return dir + kSep + NativeSeparators(relative); }

QByteArray ReadFileBytes(const QString& path, qint64 offset, qint64 count)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray(count, '\0');
    return readAt(file, offset, count);
}

QImage DecodeIconBlock(const QByteArray& block)
{
    static const uchar grey[4] = {255, 170, 85, 0};  // 255 x (1 - v/3), rounded
    QImage image(32, 32, QImage::Format_Grayscale8);
    for (int y = 0; y < 32; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < 32; ++x) {
            int n = 32 * y + x;
            unsigned char byte = n / 4 < block.size() ? static_cast<unsigned char>(block[n / 4]) : 0;
            row[x] = grey[(byte >> (6 - 2 * (n % 4))) & 3];
        }
    }
    return image;
}

QImage LoadIconPicture(const QString& path)
{
    QImageReader reader(onDisk(path));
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
    QFile file(onDisk(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    bytes.replace("\r\n", "\n").replace('\r', '\n');
    QStringList lines;
    for (const QByteArray& line : bytes.split('\n'))
        if (!line.trimmed().isEmpty())
            lines << cp932::decode(line);
    return lines;
}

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
        return CutExt(JoinAppPath(DirOf(FN), iniValue(onDisk(FN), "FILES", "PEX")));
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
    const QString mki = onDisk(path);
    const QString dir = DirOf(path);
    softInfoCls& s = *CurSoft;
    s.Title = iniValue(mki, "INSTALL", "TITLE");
    s.Version = iniValue(mki, "INSTALL", "VERSION");
    s.Bios = iniValue(mki, "INSTALL", "BIOS");
    s.Message = StrReplace(iniValue(mki, "INSTALL", "MESSAGE"), QStringLiteral("$n"), QStringLiteral("\r\n"));
    const QString pex = iniValue(mki, "FILES", "PEX");
    s.Key = CutExt(JoinAppPath(dir, pex));
    s.InstFile = path;
    s.Name = iniValue(mki, "CREATOR", "NAME");
    s.Url = iniValue(mki, "CREATOR", "URL");
    s.Email = iniValue(mki, "CREATOR", "EMAIL");
    s.Update = iniValue(mki, "CREATOR", "UPDATE");
    s.Readme = iniValue(mki, "INSTALL", "README");
    if (!s.Readme.isEmpty())
        s.Readme = JoinAppPath(dir, s.Readme);
    if (pex.isEmpty())
        return false;
    const QString icon = iniValue(mki, "INSTALL", "ICON");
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
    QString real = FindPath(path);
    if (real.isEmpty())
        return false;
    QFile image(real);
    if (!image.open(QIODevice::ReadOnly))
        return false;
    CurSoft->Title = titleOf(readAt(image, word(readAt(image, 0, 8), 4), kTitleBytes));
    CurSoft->Key = CutExt(path);
    return true;
}

void ReadPexIcon(const QString& path)
{
    QString real = FindPath(path);
    QFile image(real);
    QByteArray block = !real.isEmpty() && image.open(QIODevice::ReadOnly)
                           ? iconBlockOf(image, readAt(image, 0, 8))
                           : ReadFileBytes(xPidPath(), 0, kIconBytes);
    registerIcon(DecodeIconBlock(block));
}
