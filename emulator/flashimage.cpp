/*
 * Keeps the virtual device's flash as a list of named files and stores it as one stream: magic,
 * geometry, BIOS version, clock, last started program, then a count and each file's name and data.
 * load refuses any image the device could not have produced, so the other methods can rely on
 * valid names and files that fit. write, read and remove return the device library's result codes.
 */
#include "flashimage.h"

#include "common/replacefile.h"
#include "device/devicename.h"
#include "device/devicestate.h"
#include "device/linkprotocol.h"

#include <QDataStream>
#include <QFile>

#include <algorithm>

namespace {

constexpr char kMagic[] = "PECEEMU1";

}  // namespace

std::optional<FlashImage> FlashImage::load(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    // The stream version is fixed here and in save, so the same bytes read back whichever Qt runs.
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_0);
    QByteArray magic(8, '\0');
    in.readRawData(magic.data(), 8);
    FlashImage image;
    qint32 count = 0;
    in >> image.sectors >> image.maxFiles >> image.biosMajor >> image.biosMinor;
    in >> image.clock.set >> image.clock.year >> image.clock.month >> image.clock.day >> image.clock.hour >>
        image.clock.minute >> image.clock.second;
    in >> image.lastStarted >> count;
    // The status test ends the loop at the first failed read, so a truncated file with a large
    // count does not run on through the count.
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        FlashFile f;
        in >> f.name >> f.data;
        image.files.append(f);
    }
    // A name the device itself would never have taken marks a damaged image.
    const bool namesValid = std::all_of(image.files.cbegin(), image.files.cend(),
                                        [](const FlashFile& f) { return validName(f.name); });
    // So does more than it can hold: the device never wrote past its limits.
    const bool withinLimits = image.files.size() <= image.maxFiles && image.usedSectors() <= image.sectors;
    // Every field is checked only after all are read; an image with any one fault is refused
    // whole.
    if (magic != kMagic || in.status() != QDataStream::Ok || count < 0 || image.sectors <= 0 || image.maxFiles <= 0 ||
        image.sectors > kMostDeviceSectors || image.maxFiles > kMostDeviceEntries ||
        !isDeviceBiosVersion(image.biosMajor, image.biosMinor) || !namesValid || !withinLimits) {
        if (error)
            *error = QStringLiteral("not a device image");
        return std::nullopt;
    }
    return image;
}

bool FlashImage::save(const QString& path) const
{
    // Replaced whole, like flash that is written or not; not synced each time.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out.writeRawData(kMagic, 8);
    out << sectors << maxFiles << biosMajor << biosMinor;
    out << clock.set << clock.year << clock.month << clock.day << clock.hour << clock.minute << clock.second;
    out << lastStarted << static_cast<qint32>(files.size());
    for (const FlashFile& f : files)
        out << f.name << f.data;
    return out.status() == QDataStream::Ok && replaceFile(path, bytes);
}

// Each file's last partial sector counts whole: files of 1 and 4,097 bytes use 1 + 2 = 3 sectors,
// and an empty file uses 0.
int FlashImage::usedSectors() const
{
    int used = 0;
    for (const FlashFile& f : files)
        used += sectorsFor(f.data.size());
    return used;
}

bool FlashImage::validName(const QByteArray& name)
{
    // The device's rule is the program's: one check, so neither side takes a name the other refuses.
    return deviceNameProblem(name) == DeviceNameProblem::None;
}

int FlashImage::indexOf(const QByteArray& name) const
{
    for (int i = 0; i < files.size(); ++i)
        if (files[i].name == name)
            return i;
    return -1;
}

// Checks run in a fixed order (name, directory, space), so a bad name is reported as kBadName even
// on a full device. Rewriting a file needs room only for its growth: with all 128 sectors used,
// rewriting a 3-sector file at 3 sectors passes because 0 free plus 3 freed covers it.
qint32 FlashImage::write(const QByteArray& name, const QByteArray& data)
{
    if (!validName(name))
        return devlink::kBadName;
    int existing = indexOf(name);
    // Only a new name needs a directory entry, so rewriting an existing file never fails for a
    // full directory.
    if (existing < 0 && files.size() >= maxFiles)
        return devlink::kDirectoryFull;
    int freeing = existing < 0 ? 0 : sectorsFor(files[existing].data.size());
    if (sectorsFor(data.size()) > freeSectors() + freeing)
        return devlink::kFull;
    if (existing < 0)
        files.append({name, data});
    else
        files[existing].data = data;
    return 0;
}

qint32 FlashImage::read(const QByteArray& name, QByteArray& data) const
{
    int i = indexOf(name);
    if (i < 0)
        return devlink::kFailure;
    data = files[i].data;
    return 0;
}

qint32 FlashImage::remove(const QByteArray& name)
{
    int i = indexOf(name);
    if (i < 0)
        return devlink::kFailure;
    files.removeAt(i);
    return 0;
}

// Always returns 0; it only records in lastStarted what the status command shows. An image without
// the launcher's magic is recorded by its size.
qint32 FlashImage::start(const QByteArray& image)
{
    if (!image.startsWith(kExecSrfMagic)) {
        lastStarted = "(image of " + QByteArray::number(image.size()) + " bytes)";
        return 0;
    }
    // The launcher starts the program that exec.dat names after "0,".
    QByteArray request;
    if (read("exec.dat", request) != 0) {
        lastStarted = "(exec.srf without exec.dat)";
        return 0;
    }
    // Only the first line counts; with no newline, indexOf gives -1 and left keeps the whole text.
    // "0,game.pex\r\n" trims to "0,game.pex" and records "game.pex".
    QByteArray line = request.left(request.indexOf('\n')).trimmed();
    lastStarted = line.startsWith("0,") ? line.mid(2) : "(exec.srf with an unreadable exec.dat)";
    return 0;
}

// With one 10-byte file named a on an empty 128-sector device this gives "  0:      10 a", then "
// 127 sectors (520192 bytes free)".
QByteArray FlashImage::listing(int bufferLength) const
{
    QByteArray text;
    for (int i = 0; i < files.size(); ++i)
        text += QByteArray::number(i).rightJustified(3, ' ') + ":" +
                QByteArray::number(files[i].data.size()).rightJustified(8, ' ') + " " + files[i].name + "\n";
    text += QByteArray::number(freeSectors()).rightJustified(5, ' ') + " sectors (" +
            QByteArray::number(static_cast<qint64>(freeSectors()) * kSectorBytes) + " bytes free)\n";
    // One byte is kept for the NUL, so at most bufferLength - 1 bytes come back; a length of 1 or
    // less gives nothing.
    return bufferLength > 0 ? text.left(bufferLength - 1) : QByteArray();
}
