#include "device/localsession.h"

#include "device/linkprotocol.h"
#include "device/replies.h"

#include <QLocalSocket>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace {

devlink::Writer op(devlink::Op code)
{
    devlink::Writer w;
    w.u8(static_cast<quint8>(code));
    return w;
}

}  // namespace

LocalSocketSession::LocalSocketSession(int replyTimeoutMs) : replyTimeoutMs_(replyTimeoutMs) {}

LocalSocketSession::~LocalSocketSession() { close(); }

// A reply's body, or nullopt when the device did not answer in time or went away.
std::optional<QByteArray> LocalSocketSession::exchange(const QByteArray& frame)
{
    if (!connection_ || connection_->state() != QLocalSocket::ConnectedState)
        return std::nullopt;
    if (connection_->write(frame) != frame.size())
        return std::nullopt;
    // The device reads what is sent before it answers: on a slow link a large
    // request takes its time first. Then each piece of the reply must follow
    // within the reply timeout.
    int wait = replyTimeoutMs_ + static_cast<int>(std::min<qint64>(
                                     qint64(frame.size()) * 1000 / devlink::kSlowestLinkBytesPerSecond, 10 * 60 * 1000));
    QByteArray buffer;
    while (true) {
        bool tooLarge = false;
        if (auto body = devlink::takeFrame(buffer, tooLarge))
            return body;
        if (tooLarge)
            return std::nullopt;
        if (connection_->bytesAvailable() == 0 && !connection_->waitForReadyRead(wait))
            return std::nullopt;
        buffer += connection_->readAll();
        wait = replyTimeoutMs_;
    }
}

// Runs one request: -1 without a link, -3 when the device hangs up, 1001 when
// no reply comes; otherwise what the decoder makes of the reply.
template <typename Decode>
int LocalSocketSession::call(const QByteArray& frame, Decode decode)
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

int LocalSocketSession::open()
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

void LocalSocketSession::close()
{
    if (connection_) {
        connection_->disconnectFromServer();
        connection_.reset();
    }
}

int LocalSocketSession::version(VersionRecord& version)
{
    std::array<unsigned char, devlink::kVersionRecordBytes> record{};
    // A device that does not answer the version request is no device at all.
    const int answer = call(op(devlink::Op::GetVersion).i32(1).frame(),
                            [&](const QByteArray& reply) { return devlink::decodeVersionReply(reply, record.data()); });
    version.bios = qFromLittleEndian<quint16>(record.data() + 4);
    version.entryLimit = qFromLittleEndian<quint16>(record.data() + 8);
    return answer == devlink::kTimeout || answer == devlink::kConnectionLost ? devlink::kNoDevice : answer;
}

int LocalSocketSession::listing(QByteArray& text, int length)
{
    std::vector<unsigned char> buffer(static_cast<size_t>(std::max(length, 1)), 0);
    const int result = call(op(devlink::Op::Dir).i32(length).i32(0).frame(), [&](const QByteArray& reply) {
        return devlink::decodeDirReply(reply, buffer.data(), length);
    });
    if (result == 0)
        text = QByteArray(reinterpret_cast<const char*>(buffer.data()));  // up to the first NUL
    return result;
}

int LocalSocketSession::read(const QByteArray& name, QByteArray& content)
{
    return call(op(devlink::Op::Read).bytes(name).frame(),
                [&](const QByteArray& reply) { return devlink::decodeReadReply(reply, content); });
}

int LocalSocketSession::write(const QByteArray& name, const QByteArray& content)
{
    return call(op(devlink::Op::Write).bytes(name).bytes(content).frame(), devlink::decodePlainReply);
}

int LocalSocketSession::remove(const QByteArray& name)
{
    return call(op(devlink::Op::Delete).bytes(name).frame(), devlink::decodePlainReply);
}

int LocalSocketSession::start(const QByteArray& image)
{
    return call(op(devlink::Op::WriteSrf).bytes(image).i32(1).frame(), devlink::decodePlainReply);
}

int LocalSocketSession::setClock(int year, int month, int day, int hour, int minute, int second)
{
    return call(op(devlink::Op::RtcSet).i32(year).i32(month).i32(day).i32(hour).i32(minute).i32(second).frame(),
                devlink::decodePlainReply);
}

DeviceSessionFactory localSocketSessions()
{
    return [](int replyTimeoutMs) { return std::make_unique<LocalSocketSession>(replyTimeoutMs); };
}
