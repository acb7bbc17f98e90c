#include "device/ism.h"

#include "device/linkprotocol.h"
#include "device/replies.h"
#include "common/replacefile.h"

#include <QFile>
#include <QLocalSocket>
#include <QtEndian>

#include <cstring>
#include <memory>

namespace {

int replyTimeoutMs = 3000;
std::unique_ptr<QLocalSocket> connection;

// A reply's body, or nullopt when the device did not answer in time or went away.
std::optional<QByteArray> exchange(const devlink::Writer& request)
{
    if (!connection || connection->state() != QLocalSocket::ConnectedState)
        return std::nullopt;
    QByteArray frame = request.frame();
    if (connection->write(frame) != frame.size())
        return std::nullopt;
    QByteArray buffer;
    while (true) {
        bool tooLarge = false;
        if (auto body = devlink::takeFrame(buffer, tooLarge))
            return body;
        if (tooLarge)
            return std::nullopt;
        if (connection->bytesAvailable() == 0 && !connection->waitForReadyRead(replyTimeoutMs))
            return std::nullopt;
        buffer += connection->readAll();
    }
}

// Runs one request: -1 without a link, 1001 when no reply comes; otherwise
// what the decoder makes of the reply.
template <typename Decode>
int call(const devlink::Writer& request, Decode decode)
{
    if (!connection)
        return devlink::kNoDevice;
    std::optional<QByteArray> reply = exchange(request);
    if (!reply) {
        // A device that stopped answering is of no further use in this bracket.
        connection->abort();
        return devlink::kTimeout;
    }
    return decode(*reply);
}

int plain(const devlink::Writer& request) { return call(request, devlink::decodePlainReply); }

devlink::Writer op(devlink::Op code)
{
    devlink::Writer w;
    w.u8(static_cast<quint8>(code));
    return w;
}

// A PC file's bytes for the device: 0, or the result to give instead. Files
// beyond what one message carries are refused before they are read.
int readForSending(const QString& pcPath, QByteArray& content, int tooLargeResult)
{
    if (!connection)
        return devlink::kNoDevice;
    QFile file(pcPath);
    if (!file.open(QIODevice::ReadOnly))
        return devlink::kFailure;
    if (file.size() > static_cast<qint64>(devlink::kMaxFrameBytes) - 1024)
        return tooLargeResult;
    content = file.readAll();
    return 0;
}

}  // namespace

void setIsmReplyTimeout(int milliseconds) { replyTimeoutMs = milliseconds; }

int ismInit()
{
    connection.reset();
    if (!devlink::socketFolderIsPrivate())
        return devlink::kNoDevice;
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(devlink::socketPath());
    if (!socket->waitForConnected(replyTimeoutMs))
        return devlink::kNoDevice;
    connection = std::move(socket);
    return 0;
}

int ismExit()
{
    if (connection) {
        connection->disconnectFromServer();
        connection.reset();
    }
    return 0;
}

int ismGetVersion(unsigned char* record, int mode)
{
    // A device that does not answer the version request is no device at all.
    int answer = call(op(devlink::Op::GetVersion).i32(mode),
                      [&](const QByteArray& reply) { return devlink::decodeVersionReply(reply, record); });
    return answer == devlink::kTimeout ? devlink::kNoDevice : answer;
}

int ismPFFSDir(unsigned char* buffer, int length, int mode)
{
    return call(op(devlink::Op::Dir).i32(length).i32(mode),
                [&](const QByteArray& reply) { return devlink::decodeDirReply(reply, buffer, length); });
}

int ismPFFSRead(const QByteArray& deviceName, const QString& pcPath)
{
    return call(op(devlink::Op::Read).bytes(deviceName), [&](const QByteArray& reply) {
        QByteArray content;
        if (qint32 result = devlink::decodeReadReply(reply, content); result != 0)
            return result;
        // The PC file appears whole or not at all.
        return replaceFile(pcPath, content) ? 0 : devlink::kFailure;
    });
}

int ismPFFSWrite(const QByteArray& deviceName, const QString& pcPath)
{
    QByteArray content;
    if (int failure = readForSending(pcPath, content, devlink::kFull))
        return failure;
    return plain(op(devlink::Op::Write).bytes(deviceName).bytes(content));
}

int ismPFFSDelete(const QByteArray& deviceName) { return plain(op(devlink::Op::Delete).bytes(deviceName)); }

int ismWriteSrfFile(const QString& pcPath, int mode)
{
    QByteArray image;
    if (int failure = readForSending(pcPath, image, devlink::kFailure))
        return failure;
    return plain(op(devlink::Op::WriteSrf).bytes(image).i32(mode));
}

int ismRTCSet(int year, int month, int day, int hour, int minute, int second)
{
    return plain(op(devlink::Op::RtcSet).i32(year).i32(month).i32(day).i32(hour).i32(minute).i32(second));
}
