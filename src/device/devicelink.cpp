#include "device/devicelink.h"

#include "common/cp932.h"
#include "common/paths.h"
#include "common/uiservices.h"
#include "device/ism.h"

#include <QDateTime>
#include <QStringList>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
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

QString deviceResultText(int result)
{
    if (result > 1000) {
        const QString text = deviceErrorText(result);
        return text.isEmpty() ? QStringLiteral("P/ECEのエラー (%1)").arg(result) : text;
    }
    if (result == -1)
        return QStringLiteral("P/ECEが接続されていません");
    return QStringLiteral("P/ECEとの転送に失敗しました (%1)").arg(result);
}

DeviceRunRequest startOnDevice(const DeviceLink& link, const QString& deviceName, const QString& launcherPath)
{
    // The request goes through a private folder of the user's: the program's
    // own folder may be read-only, and a stale request must never be run.
    DeviceRunRequest run;
    QTemporaryDir folder;
    run.requestPath = folder.isValid() ? folder.filePath(QStringLiteral("exec.dat")) : QDir::tempPath();
    const QByteArray content = "0," + cp932::encode(deviceName) + "\r\n\r\n";
    QFile request(run.requestPath);
    if (!folder.isValid() || !request.open(QIODevice::WriteOnly) || request.write(content) != content.size() ||
        !request.flush()) {
        run.requestWritten = false;
        return run;
    }
    request.close();
    run.result = link.writeFile(run.requestPath);
    if (run.result == 0)
        run.result = link.runProgram(launcherPath);
    return run;
}

bool sendToDevice(const DeviceLink& link, const QStringList& paths, QWidget* owner)
{
    bool all = true;
    for (const QString& path : paths) {
        const int result = link.writeFile(path);
        if (result == 0)
            continue;
        all = false;
        // The device's own errors read as they always have; anything else names the file.
        showMessage(result > 1000 ? deviceErrorText(result) : deviceResultText(result) + QStringLiteral("\r\n") + path,
                    MsgIcon::Critical, MsgButtons::Ok, 1, owner);
        if (result == -1 || result == 1001)
            break;
    }
    return all;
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
    constexpr int kLength = 4096;
    std::array<unsigned char, kLength + 1> buffer{};
    int result = bracket([&] { return ismPFFSDir(buffer.data(), kLength, 0); });
    if (result != 0)
        return result;
    const QByteArray text(reinterpret_cast<const char*>(buffer.data()));  // up to the first NUL
    listing = parseDeviceListing(text, text.size() >= kLength - 1);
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
