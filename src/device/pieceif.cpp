/*
 * Wraps each device operation in its own open and close of the device library, turns the library's
 * version record and listing text into the program's structs, and keeps the error texts and
 * last-read device state as globals. pceDir is the one operation that refills the global file list
 * itself; the others hand their results back through arguments or leave files on the PC. PceErrMsg
 * starts empty, so PceErrorText has texts to give only after pceInit has run.
 */
#include "device/pieceif.h"

#include "common/cp932.h"
#include "common/globals.h"
#include "common/paths.h"
#include "device/ism.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <limits>

QStringList PceErrMsg;
PceVersion PceVer;
PceDirInfo DirInfo;
// pceDir writes PceFiles directly, while the directory summary it reads goes to whichever struct
// its caller passes.
QList<PceFile> PceFiles;

namespace {

// One bracket of the library: open, one operation, close, whatever the results.
template <typename F>
int bracket(F operation)
{
    ismInit();
    int result = operation();
    // The operation's result is what the bracket gives; ismExit runs after it whatever that result
    // was.
    ismExit();
    return result;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

template <typename T>
T clampTo(qint64 v)
{
    // Saturates rather than wraps: a count of 40000 becomes 32767 as a qint16.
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

void pceInit()
{
    PieceIniPath = GetWinDir(QStringLiteral("WIN")) + kSep + QStringLiteral("PIECEKTZ.INI");
    // Indices line up with result - 1000, so 1005 (kFull) shows entry 5; indices 0, 3 and 4 have
    // no text.
    PceErrMsg = {QString(),
                 QStringLiteral("タイムアウト"),
                 QStringLiteral("BIOSのバージョンが違う"),
                 QString(),
                 QString(),
                 QStringLiteral("PFFS の容量が一杯でファイルを書き込めない"),
                 QStringLiteral("PFFS のディレクトリが一杯でファイルを書き込めない"),
                 QStringLiteral("PFFS のファイル名が不正")};
}

// An index outside the list, from a result below 1000 or above 1007, gives an empty text through
// QList::value.
QString PceErrorText(int result) { return PceErrMsg.value(result - 1000); }

qint64 NumericValue(QByteArrayView text)
{
    qsizetype i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    qint64 value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<qint64>(value * 10 + (text[i] - '0'), std::numeric_limits<qint32>::max());
    return value;
}

void ParseListing(const QByteArray& text, PceDirInfo& info, QList<PceFile>& files)
{
    const QList<QByteArray> pieces = text.split('\n');
    // Without a final line end there is no empty last piece; a text without
    // any line end at all is read as a summary alone.
    int count = std::max(0, static_cast<int>(pieces.size()) - 2);
    // Two file lines and a summary line, each ended by a line end, split into four pieces, so
    // count is 2 and the summary is piece 2.
    QByteArrayView summary = pieces.value(count);
    while (!summary.isEmpty() && isBlank(summary.front()))
        summary = summary.sliced(1);
    info.Count = clampTo<qint16>(count);
    // Free sectors are the digits before the first blank: 120 (491520 bytes) gives 120, while a
    // summary with no blank gives 0.
    info.FreeSectors = clampTo<qint16>(NumericValue(upToBlank(summary)));
    qsizetype blank = summary.indexOf(' ');
    QByteArrayView rest = blank < 0 ? QByteArrayView() : summary.sliced(blank + 1);
    // Free bytes are the word after the opening bracket that follows the first blank: the same
    // summary gives 491520.
    info.FreeBytes = clampTo<qint32>(NumericValue(upToBlank(after(rest, '('))));

    files.clear();
    for (int i = 0; i < count; ++i) {
        // Everything up to the first colon is dropped, then the last blank parts size from name:
        // 3: 1024 game.pex gives size 1024 and name game.pex, and a line with no blank is all name
        // with size 0.
        QByteArrayView line = after(pieces[i], ':');
        qsizetype last = line.lastIndexOf(' ');
        PceFile file;
        file.PfName = cp932::decode(last < 0 ? line.toByteArray() : line.sliced(last + 1).toByteArray());
        file.PfSize = clampTo<qint32>(last < 0 ? 0 : NumericValue(line.first(last)));
        files.append(file);
    }
}

int pceGetVer(PceVersion& version)
{
    std::array<unsigned char, kVersionRecordBytes> record{};
    // Offset 0 carries the record's own size, as the record's layout asks.
    qToLittleEndian(static_cast<quint16>(kVersionRecordBytes), record.data());
    int result = bracket([&] { return ismGetVersion(record.data(), 1); });
    // Read even when the request fails, when the zeroed record gives BiosNo 0; a bios of 0x0114
    // gives major 1, minor 20 and BiosNo 120.
    quint16 bios = qFromLittleEndian<quint16>(record.data() + 4);
    version.BiosMajor = static_cast<quint8>(bios >> 8);
    version.BiosMinor = static_cast<quint8>(bios & 0xFF);
    version.BiosNo = static_cast<qint16>(version.BiosMajor * 100 + version.BiosMinor);
    return result;
}

int pceDir(PceDirInfo& info)
{
    // 4096 bytes go to the library; the extra zeroed byte behind them ends the text read below.
    std::array<unsigned char, 4097> buffer{};
    int result = bracket([&] { return ismPFFSDir(buffer.data(), 4096, 0); });
    // On failure info and PceFiles keep what they held before.
    if (result != 0)
        return result;
    QByteArray text(reinterpret_cast<const char*>(buffer.data()));  // up to the first NUL
    ParseListing(text, info, PceFiles);
    return 0;
}

int pceRead(const QString& deviceName, const QString& folder)
{
    // A device name never becomes a path outside the folder.
    if (deviceName.isEmpty() || deviceName == QLatin1String(".") || deviceName == QLatin1String("..") ||
        deviceName.contains(u'/') || deviceName.contains(u'\\'))
        return 1;
    QString target = AddSep(folder) + deviceName;
    return bracket([&] { return ismPFFSRead(cp932::encode(deviceName), target); });
}

int pceWrite(const QString& pcPath)
{
    // Lowered before encoding, so GAME.PEX goes to the device as game.pex; the name is made before
    // the link opens.
    QByteArray name = cp932::encode(GetFileName(pcPath).toLower());
    return bracket([&] { return ismPFFSWrite(name, pcPath); });
}

int pceDelete(const QString& deviceName)
{
    return bracket([&] { return ismPFFSDelete(cp932::encode(deviceName)); });
}

int pceExec(const QString& pcPath)
{
    return bracket([&] { return ismWriteSrfFile(pcPath, 1); });
}
