#include "device/ism.h"

#include "device/linkprotocol.h"
#include "device/replies.h"
#include "common/replacefile.h"

#include <QFile>
#include <QLocalSocket>
#include <QtEndian>

#include <optional>

namespace {

devlink::Writer op(devlink::Op code)
{
    devlink::Writer w;
    w.u8(static_cast<quint8>(code));
    return w;
}

}  // namespace

IsmSession::IsmSession(int replyTimeoutMs) : replyTimeoutMs_(replyTimeoutMs) {}

IsmSession::~IsmSession() { exit(); }

// A reply's body, or nullopt when the device did not answer in time or went away.
std::optional<QByteArray> IsmSession::exchange(const QByteArray& frame)
{
    if (!connection_ || connection_->state() != QLocalSocket::ConnectedState)
        return std::nullopt;
    if (connection_->write(frame) != frame.size())
        return std::nullopt;
    QByteArray buffer;
    while (true) {
        bool tooLarge = false;
        if (auto body = devlink::takeFrame(buffer, tooLarge))
            return body;
        if (tooLarge)
            return std::nullopt;
        if (connection_->bytesAvailable() == 0 && !connection_->waitForReadyRead(replyTimeoutMs_))
            return std::nullopt;
        buffer += connection_->readAll();
    }
}

// Runs one request: -1 without a link, -3 when the device hangs up, 1001 when
// no reply comes; otherwise what the decoder makes of the reply.
template <typename Decode>
int IsmSession::call(const QByteArray& frame, Decode decode)
{
    if (!connection_)
        return devlink::kNoDevice;
    std::optional<QByteArray> reply = exchange(frame);
    if (!reply) {
        // A device that stopped answering is of no further use in this session.
        const bool hungUp = connection_->state() != QLocalSocket::ConnectedState ||
                            connection_->error() == QLocalSocket::PeerClosedError;
        connection_->abort();
        return hungUp ? devlink::kConnectionLost : devlink::kTimeout;
    }
    return decode(*reply);
}

// A PC file's bytes for the device: 0, or the result to give instead. Files
// beyond what one message carries are refused before they are read.
int IsmSession::readForSending(const QString& pcPath, QByteArray& content, int tooLargeResult) const
{
    if (!connection_)
        return devlink::kNoDevice;
    QFile file(pcPath);
    if (!file.open(QIODevice::ReadOnly))
        return devlink::kFailure;
    if (file.size() > static_cast<qint64>(devlink::kMaxFrameBytes) - 1024)
        return tooLargeResult;
    content = file.readAll();
    return 0;
}

int IsmSession::init()
{
    connection_.reset();
    if (!devlink::socketFolderIsPrivate())
        return devlink::kNoDevice;
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(devlink::socketPath());
    if (!socket->waitForConnected(replyTimeoutMs_))
        return devlink::kNoDevice;
    connection_ = std::move(socket);
    return 0;
}

int IsmSession::exit()
{
    if (connection_) {
        connection_->disconnectFromServer();
        connection_.reset();
    }
    return 0;
}

int IsmSession::getVersion(unsigned char* record, int mode)
{
    // A device that does not answer the version request is no device at all.
    int answer = call(op(devlink::Op::GetVersion).i32(mode).frame(),
                      [&](const QByteArray& reply) { return devlink::decodeVersionReply(reply, record); });
    return answer == devlink::kTimeout || answer == devlink::kConnectionLost ? devlink::kNoDevice : answer;
}

int IsmSession::pffsDir(unsigned char* buffer, int length, int mode)
{
    return call(op(devlink::Op::Dir).i32(length).i32(mode).frame(),
                [&](const QByteArray& reply) { return devlink::decodeDirReply(reply, buffer, length); });
}

int IsmSession::pffsRead(const QByteArray& deviceName, const QString& pcPath, QString* pcWhy)
{
    return call(op(devlink::Op::Read).bytes(deviceName).frame(), [&](const QByteArray& reply) {
        QByteArray content;
        if (qint32 result = devlink::decodeReadReply(reply, content); result != 0)
            return result;
        // The PC file appears whole or not at all.
        return replaceFile(pcPath, content, pcWhy) ? 0 : devlink::kPcWriteFailed;
    });
}

int IsmSession::pffsWrite(const QByteArray& deviceName, const QString& pcPath)
{
    QByteArray content;
    if (int failure = readForSending(pcPath, content, devlink::kFull))
        return failure;
    return call(op(devlink::Op::Write).bytes(deviceName).bytes(content).frame(), devlink::decodePlainReply);
}

int IsmSession::pffsDelete(const QByteArray& deviceName)
{
    return call(op(devlink::Op::Delete).bytes(deviceName).frame(), devlink::decodePlainReply);
}

int IsmSession::writeSrfFile(const QString& pcPath, int mode)
{
    QByteArray image;
    if (int failure = readForSending(pcPath, image, devlink::kFailure))
        return failure;
    return call(op(devlink::Op::WriteSrf).bytes(image).i32(mode).frame(), devlink::decodePlainReply);
}

int IsmSession::rtcSet(int year, int month, int day, int hour, int minute, int second)
{
    return call(op(devlink::Op::RtcSet).i32(year).i32(month).i32(day).i32(hour).i32(minute).i32(second).frame(),
                devlink::decodePlainReply);
}
