#include "device/devicelink.h"

#include "common/cp932.h"
#include "common/paths.h"
#include "device/ism.h"

#include <QDateTime>
#include <QStringList>
#include <QtEndian>

#include <array>

namespace {

// One bracket of the library: open, one operation, close, whatever the results.
template <typename F>
int bracket(F operation)
{
    ismInit();
    int result = operation();
    ismExit();
    return result;
}

}  // namespace

QString deviceErrorText(int result)
{
    static const QStringList texts = {QString(),
                                      QStringLiteral("タイムアウト"),
                                      QStringLiteral("BIOSのバージョンが違う"),
                                      QString(),
                                      QString(),
                                      QStringLiteral("PFFS の容量が一杯でファイルを書き込めない"),
                                      QStringLiteral("PFFS のディレクトリが一杯でファイルを書き込めない"),
                                      QStringLiteral("PFFS のファイル名が不正")};
    return texts.value(result - 1000);
}

int DeviceLink::biosVersion(BiosVersion& version) const
{
    std::array<unsigned char, kVersionRecordBytes> record{};
    qToLittleEndian(static_cast<quint16>(kVersionRecordBytes), record.data());
    int result = bracket([&] { return ismGetVersion(record.data(), 1); });
    quint16 bios = qFromLittleEndian<quint16>(record.data() + 4);
    version.major = static_cast<quint8>(bios >> 8);
    version.minor = static_cast<quint8>(bios & 0xFF);
    version.number = static_cast<qint16>(version.major * 100 + version.minor);
    return result;
}

int DeviceLink::listFiles(DeviceListing& listing) const
{
    std::array<unsigned char, 4097> buffer{};
    int result = bracket([&] { return ismPFFSDir(buffer.data(), 4096, 0); });
    if (result != 0)
        return result;
    listing = parseDeviceListing(QByteArray(reinterpret_cast<const char*>(buffer.data())));  // up to the first NUL
    return 0;
}

int DeviceLink::readFile(const QString& deviceName, const QString& folder) const
{
    // A device name never becomes a path outside the folder.
    if (deviceName.isEmpty() || deviceName == QLatin1String(".") || deviceName == QLatin1String("..") ||
        deviceName.contains(u'/') || deviceName.contains(u'\\'))
        return 1;
    QString target = withTrailingSeparator(folder) + deviceName;
    return bracket([&] { return ismPFFSRead(cp932::encode(deviceName), target); });
}

int DeviceLink::writeFile(const QString& pcPath) const
{
    QByteArray name = cp932::encode(fileNameOf(pcPath).toLower());
    return bracket([&] { return ismPFFSWrite(name, pcPath); });
}

int DeviceLink::deleteFile(const QString& deviceName) const
{
    return bracket([&] { return ismPFFSDelete(cp932::encode(deviceName)); });
}

int DeviceLink::runProgram(const QString& pcPath) const
{
    return bracket([&] { return ismWriteSrfFile(pcPath, 1); });
}

int DeviceLink::setClock(const QDateTime& time) const
{
    return bracket([&] {
        return ismRTCSet(time.date().year(), time.date().month(), time.date().day(), time.time().hour(),
                         time.time().minute(), 0);
    });
}
