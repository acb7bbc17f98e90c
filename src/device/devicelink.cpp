#include "device/devicelink.h"

#include "common/cp932.h"
#include "device/bridgestarter.h"
#include "common/paths.h"
#include "common/progress.h"
#include "common/replacefile.h"
#include "device/clock.h"
#include "device/devicename.h"
#include "device/linkprotocol.h"
#include "device/localsession.h"

#include <QDateTime>
#include <QFile>

namespace {

// A PC file's bytes for the device: 0, or the result to give instead. Files
// beyond what one request carries are refused before they are read.
int readForSending(const QString& pcPath, QByteArray& content, int tooLargeResult)
{
    QFile file(pcPath);
    if (!file.open(QIODevice::ReadOnly))
        return devlink::kFailure;
    if (file.size() > static_cast<qint64>(devlink::kMaxFrameBytes) - 1024)
        return tooLargeResult;
    content = file.readAll();
    return 0;
}

}  // namespace

DeviceLink::DeviceLink(int replyTimeoutMs, DeviceSessionFactory sessions)
    : replyTimeoutMs_(replyTimeoutMs), sessions_(sessions ? std::move(sessions) : localSocketSessions())
{
}

DeviceLink DeviceLink::stoppingWhen(const Progress& progress) const
{
    DeviceLink copy = *this;
    copy.stopped_ = [watched = &progress] { return watched->stopRequested(); };
    return copy;
}

DeviceLink DeviceLink::reportingTo(Progress& progress) const
{
    DeviceLink copy = stoppingWhen(progress);
    copy.carried_ = [watched = &progress](double fraction) { watched->setItemPart(fraction); };
    return copy;
}

DeviceLink DeviceLink::startingBridge(std::shared_ptr<BridgeStarter> starter) const
{
    DeviceLink copy = *this;
    copy.sessions_ = bridgedSessions(std::move(starter), sessions_);
    return copy;
}

DeviceLink DeviceLink::unstopped() const
{
    DeviceLink copy = *this;
    copy.stopped_ = {};
    copy.carried_ = {};
    return copy;
}

// One session: open, one operation, close, whatever the results. carries:
// the operation moves a file one way, whose progress is told.
template <typename F>
DeviceResult DeviceLink::bracket(F operation, bool fileAsked, Carries carries) const
{
    // Stopped already: nothing more goes to the device, whatever kind of session.
    if (stopped_ && stopped_())
        return DeviceResult::fromCode(devlink::kStopped);
    const std::unique_ptr<DeviceSession> session = sessions_(replyTimeoutMs_);
    if (stopped_)
        session->setStopCheck(stopped_);
    if (carried_ && carries != Carries::Nothing)
        session->setTrafficWatch([carried = carried_, carries](const DeviceSession::Traffic& traffic) {
            const auto part = [](qint64 done, qint64 all) { return all > 0 ? double(done) / double(all) : 0.0; };
            carried(carries == Carries::Out ? part(traffic.sent, traffic.toSend)
                                            : part(traffic.received, traffic.toReceive));
        });
    if (const int opened = session->open(); opened != 0)
        return DeviceResult::fromCode(opened);
    const int result = operation(*session);
    session->close();
    return DeviceResult::fromCode(result, fileAsked);
}

DeviceResult DeviceLink::biosVersion(BiosVersion& version) const
{
    VersionRecord record;
    DeviceResult result = bracket([&](DeviceSession& session) { return session.version(record); });
    // Whatever the session, a version no device has is not shown as one.
    if (result.isDone() && (!isDeviceBiosVersion(record.bios >> 8, record.bios & 0xFF) ||
                            record.entryLimit > kMostDeviceEntries)) {
        record = VersionRecord{};
        result = DeviceResult::fromCode(devlink::kReplyUnreadable);
    }
    version.major = static_cast<quint8>(record.bios >> 8);
    version.minor = static_cast<quint8>(record.bios & 0xFF);
    version.number = static_cast<qint16>(version.major * 100 + version.minor);
    version.entryLimit = record.entryLimit > 0 ? record.entryLimit : kDeviceDirectoryEntries;
    version.changeMark = record.changeMark;
    return result;
}

DeviceResult DeviceLink::listFiles(DeviceListing& listing) const
{
    // The device cuts its listing to the buffer it is given: a listing that
    // fills the buffer is asked for again with a larger one.
    constexpr int kFirstLength = 4096;
    constexpr int kLargestLength = 1 << 20;
    for (int length = kFirstLength;; length *= 2) {
        QByteArray text;
        const DeviceResult result = bracket([&](DeviceSession& session) { return session.listing(text, length); });
        if (!result.isDone())
            return result;
        const bool cut = text.size() >= length - 1;
        if (!cut || length >= kLargestLength) {
            // A listing is believed whole or not at all: never as a shorter one.
            std::optional<DeviceListing> parsed = parseDeviceListing(text, cut);
            if (!parsed)
                return DeviceResult::fromCode(devlink::kListingUnreadable);
            listing = std::move(*parsed);
            return result;
        }
    }
}

DeviceResult DeviceLink::readFile(const QString& deviceName, const QString& folder, QString* pcWhy,
                                  qint64 listedSize) const
{
    // A device name never becomes a path outside the folder.
    if (!isPlainDeviceName(deviceName))
        return DeviceResult::fromCode(devlink::kFailure);
    const QString target = withTrailingSeparator(folder) + deviceName;
    return bracket(
        [&](DeviceSession& session) {
            QByteArray content;
            if (const int result = session.read(cp932::encode(deviceName), content, listedSize); result != 0)
                return result;
            // Bytes other than the listing promised are not the file: a copy called done is whole.
            if (listedSize >= 0 && content.size() != listedSize)
                return devlink::kReplyUnreadable;
            // The PC file appears whole or not at all.
            return replaceEntry(target, content, pcWhy) ? 0 : devlink::kPcWriteFailed;
        },
        true, Carries::In);
}

DeviceResult DeviceLink::writeFile(const QString& pcPath) const
{
    const QByteArray name = cp932::encode(deviceNameFor(pcPath));
    return bracket([&](DeviceSession& session) {
        QByteArray content;
        if (const int failure = readForSending(pcPath, content, devlink::kFull))
            return failure;
        return session.write(name, content);
    }, false, Carries::Out);
}

DeviceResult DeviceLink::deleteFile(const QString& deviceName) const
{
    return bracket([&](DeviceSession& session) { return session.remove(cp932::encode(deviceName)); }, true);
}

DeviceResult DeviceLink::runProgram(const QString& pcPath) const
{
    return bracket([&](DeviceSession& session) {
        QByteArray image;
        if (const int failure = readForSending(pcPath, image, devlink::kFailure))
            return failure;
        return session.start(image);
    });
}

DeviceResult DeviceLink::setClock(const QDateTime& time) const
{
    const QDate day = time.date();
    if (!isDeviceClockTime(day.year(), day.month(), day.day(), time.time().hour(), time.time().minute(), 0))
        return DeviceResult::fromCode(devlink::kFailure);
    return bracket([&](DeviceSession& session) {
        return session.setClock(time.date().year(), time.date().month(), time.date().day(), time.time().hour(),
                                time.time().minute(), 0);
    });
}
