#include "device/devicelink.h"

#include "common/cp932.h"
#include "common/paths.h"
#include "device/devicename.h"

#include <QDateTime>
#include <QStringList>
#include <QtEndian>

#include <array>
#include <vector>

// One bracket of the library: open, one operation, close, whatever the results.
template <typename F>
int DeviceLink::bracket(F operation) const
{
    IsmSession session(replyTimeoutMs_);
    session.init();
    int result = operation(session);
    session.exit();
    return result;
}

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

QString deviceResultText(int result)
{
    if (result > 1000) {
        const QString text = deviceErrorText(result);
        return text.isEmpty() ? QStringLiteral("P/ECEのエラー (%1)").arg(result) : text;
    }
    if (result == -1)
        return QStringLiteral("P/ECEが接続されていません");
    if (result == -2)
        return QStringLiteral("PCのファイルに書き込めませんでした（ディスクの空きを確かめて下さい）");
    if (result == -3)
        return QStringLiteral("P/ECEとの接続が切れました（ケーブルを確かめて下さい）");
    return QStringLiteral("P/ECEとの転送に失敗しました (%1)").arg(result);
}

int DeviceLink::biosVersion(BiosVersion& version) const
{
    std::array<unsigned char, kVersionRecordBytes> record{};
    qToLittleEndian(static_cast<quint16>(kVersionRecordBytes), record.data());
    int result = bracket([&](IsmSession& ism) { return ism.getVersion(record.data(), 1); });
    quint16 bios = qFromLittleEndian<quint16>(record.data() + 4);
    version.major = static_cast<quint8>(bios >> 8);
    version.minor = static_cast<quint8>(bios & 0xFF);
    version.number = static_cast<qint16>(version.major * 100 + version.minor);
    const quint16 entries = qFromLittleEndian<quint16>(record.data() + 8);
    version.entryLimit = entries > 0 ? entries : kDeviceDirectoryEntries;
    return result;
}

int DeviceLink::listFiles(DeviceListing& listing) const
{
    // The device cuts its listing to the buffer it is given: a listing that
    // fills the buffer is asked for again with a larger one.
    constexpr int kFirstLength = 4096;
    constexpr int kLargestLength = 1 << 20;
    for (int length = kFirstLength;; length *= 2) {
        std::vector<unsigned char> buffer(static_cast<size_t>(length) + 1, 0);
        int result = bracket([&](IsmSession& ism) { return ism.pffsDir(buffer.data(), length, 0); });
        if (result != 0)
            return result;
        const QByteArray text(reinterpret_cast<const char*>(buffer.data()));  // up to the first NUL
        const bool cut = text.size() >= length - 1;
        if (!cut || length >= kLargestLength) {
            listing = parseDeviceListing(text, cut);
            return 0;
        }
    }
}

int DeviceLink::readFile(const QString& deviceName, const QString& folder, QString* pcWhy) const
{
    // A device name never becomes a path outside the folder.
    if (!isPlainDeviceName(deviceName))
        return 1;
    QString target = withTrailingSeparator(folder) + deviceName;
    return bracket([&](IsmSession& ism) { return ism.pffsRead(cp932::encode(deviceName), target, pcWhy); });
}

int DeviceLink::writeFile(const QString& pcPath) const
{
    QByteArray name = cp932::encode(deviceNameFor(pcPath));
    return bracket([&](IsmSession& ism) { return ism.pffsWrite(name, pcPath); });
}

int DeviceLink::deleteFile(const QString& deviceName) const
{
    return bracket([&](IsmSession& ism) { return ism.pffsDelete(cp932::encode(deviceName)); });
}

int DeviceLink::runProgram(const QString& pcPath) const
{
    return bracket([&](IsmSession& ism) { return ism.writeSrfFile(pcPath, 1); });
}

int DeviceLink::setClock(const QDateTime& time) const
{
    return bracket([&](IsmSession& ism) {
        return ism.rtcSet(time.date().year(), time.date().month(), time.date().day(), time.time().hour(),
                         time.time().minute(), 0);
    });
}
