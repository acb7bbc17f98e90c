#include "device/localsession.h"

#include "device/linkprotocol.h"
#include "device/replies.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLocalSocket>
#include <QtEndian>

#include <algorithm>
#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif
#include <array>
#include <optional>
#include <vector>

namespace {

// How long a wait lasts at most before the stop check is asked again.
constexpr int kSliceMs = 100;

devlink::Writer op(devlink::Op code)
{
    devlink::Writer w;
    w.u8(static_cast<quint8>(code));
    return w;
}

}  // namespace

LocalSocketSession::LocalSocketSession(int replyTimeoutMs) : replyTimeoutMs_(replyTimeoutMs) {}

LocalSocketSession::~LocalSocketSession() { close(); }

// 0 with the reply's body; otherwise kTimeout, kConnectionLost or kStopped,
// the connection then aborted.
//
// The device reads what is sent before it answers: on a slow link a large
// request takes its time first, so the reply is due to begin within the
// request's bytes' time at the slowest link's rate plus the reply timeout.
// A device that reads a file before it answers (a bridge) is given the time of
// the reply it is expected to send, too.
// Once it has begun, each piece must follow within the reply timeout, and the
// reply as a whole must keep up with the slowest link's rate after a grace of
// the reply timeout: a reply whose header promises much and that then trickles
// is no answer, however steadily it trickles.
int LocalSocketSession::exchange(const QByteArray& frame, QByteArray& reply, quint32 largestReply,
                                 qint64 expectedReply)
{
    const auto giveUp = [this](bool byUser) {
        const bool hungUp = !byUser && (connection_->state() != QLocalSocket::ConnectedState ||
                                        connection_->error() == QLocalSocket::PeerClosedError);
        connection_->abort();
        return byUser ? devlink::kStopped : hungUp ? devlink::kConnectionLost : devlink::kTimeout;
    };
    if (connection_->state() != QLocalSocket::ConnectedState || connection_->write(frame) != frame.size())
        return giveUp(false);
    constexpr qint64 rate = devlink::kSlowestLinkBytesPerSecond;
    QElapsedTimer clock;
    clock.start();
    qint64 begun = -1;      // when the reply's first bytes came
    qint64 lastPiece = 0;   // when its latest bytes came
    qint64 received = 0;
    QByteArray buffer;
    const qint64 carried = qint64(frame.size()) + std::max<qint64>(0, expectedReply);
    const qint64 firstDue = replyTimeoutMs_ + std::min<qint64>(carried * 1000 / rate, 10 * 60 * 1000);
    DeviceSession::Traffic traffic{0, frame.size(), 0, 0};
    const auto tell = [&] {
        DeviceSession::Traffic now{frame.size() - connection_->bytesToWrite(), frame.size(), received, 0};
        if (buffer.size() >= 4)
            now.toReceive = 4 + qint64(qFromLittleEndian<quint32>(buffer.constData()));
        if (heard_ && (now.sent != traffic.sent || now.received != traffic.received || now.toReceive != traffic.toReceive))
            heard_(now);
        traffic = now;
    };
    while (true) {
        tell();
        bool tooLarge = false;
        if (std::optional<QByteArray> body = devlink::takeFrame(buffer, tooLarge)) {
            reply = *body;
            return 0;
        }
        if (tooLarge)
            return giveUp(false);
        // A length beyond what this request's reply can hold is no reply to it:
        // said at once rather than waited for at the slowest rate.
        if (buffer.size() >= 4 && qFromLittleEndian<quint32>(buffer.constData()) > largestReply) {
            connection_->abort();
            return devlink::kReplyUnreadable;
        }
        if (stopped())
            return giveUp(true);
        if (connection_->bytesAvailable() == 0) {
            if (connection_->state() != QLocalSocket::ConnectedState ||
                connection_->error() == QLocalSocket::PeerClosedError)
                return giveUp(false);
            const qint64 due = begun < 0 ? firstDue
                                         : std::min(lastPiece + replyTimeoutMs_,
                                                    begun + replyTimeoutMs_ + received * 1000 / rate);
            const qint64 left = due - clock.elapsed();
            if (left <= 0)
                return giveUp(false);
            if (!connection_->waitForReadyRead(static_cast<int>(std::min<qint64>(left, kSliceMs))))
                continue;
        }
        const QByteArray piece = connection_->readAll();
        if (piece.isEmpty())
            continue;
        lastPiece = clock.elapsed();
        if (begun < 0)
            begun = lastPiece;
        received += piece.size();
        buffer += piece;
    }
}

// Runs one request: -1 without a link, -3 when the device hangs up, 1001 when
// no reply comes, -6 when stopped; otherwise what the decoder makes of the reply.
template <typename Decode>
int LocalSocketSession::call(const QByteArray& frame, Decode decode, quint32 largestReply, qint64 expectedReply)
{
    if (!connection_)
        return devlink::kNoDevice;
    // A device that stopped answering is of no further use in this session:
    // exchange has closed the connection.
    QByteArray reply;
    if (const int failed = exchange(frame, reply, largestReply, expectedReply))
        return failed;
    return decode(reply);
}

int LocalSocketSession::open()
{
    connection_.reset();
    if (stopped())
        return devlink::kStopped;
    if (!devlink::socketFolderIsPrivate())
        return devlink::kNoDevice;
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(devlink::socketPath());
    // In slices, so that a stop is heard while a busy device keeps us waiting.
    QElapsedTimer clock;
    clock.start();
    while (socket->state() != QLocalSocket::ConnectedState) {
        if (stopped()) {
            socket->abort();
            return devlink::kStopped;
        }
        const qint64 left = replyTimeoutMs_ - clock.elapsed();
        if (socket->state() == QLocalSocket::UnconnectedState || left <= 0)
            return devlink::kNoDevice;
        socket->waitForConnected(static_cast<int>(std::min<qint64>(left, kSliceMs)));
    }
#ifdef Q_OS_UNIX
    // A small send buffer: what the device has taken in, not what the system
    // holds for it, is what a file's progress shows on a slow link.
    const int sendBuffer = 8192;
    setsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
#endif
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
                            [&](const QByteArray& reply) { return devlink::decodeVersionReply(reply, record.data()); },
                            16);
    version.bios = qFromLittleEndian<quint16>(record.data() + 4);
    version.entryLimit = qFromLittleEndian<quint16>(record.data() + 8);
    if (record[16] == 1)
        version.changeMark = qFromLittleEndian<quint32>(record.data() + 12);
    return answer == devlink::kTimeout || answer == devlink::kConnectionLost ? devlink::kNoDevice : answer;
}

int LocalSocketSession::listing(QByteArray& text, int length)
{
    std::vector<unsigned char> buffer(static_cast<size_t>(std::max(length, 1)), 0);
    const int result = call(
        op(devlink::Op::Dir).i32(length).i32(0).frame(),
        [&](const QByteArray& reply) { return devlink::decodeDirReply(reply, buffer.data(), length); },
        8 + static_cast<quint32>(std::max(length - 1, 0)));
    if (result == 0)
        text = QByteArray(reinterpret_cast<const char*>(buffer.data()));  // up to the first NUL
    return result;
}

int LocalSocketSession::read(const QByteArray& name, QByteArray& content, qint64 expectedBytes)
{
    const qint64 said = expectedBytes >= 0 && expectedBytes < devlink::kMaxFrameBytes ? expectedBytes : -1;
    return call(op(devlink::Op::Read).bytes(name).i32(static_cast<qint32>(said)).frame(),
                [&](const QByteArray& reply) { return devlink::decodeReadReply(reply, content); },
                devlink::kMaxFrameBytes, said);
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

PlugWatch localSocketPlugs()
{
    return [](QObject* parent, std::function<void()> stirred) -> QObject* {
        const QString folder = devlink::socketFolder();
        auto* watch = new QFileSystemWatcher(parent);
        QObject::connect(watch, &QFileSystemWatcher::directoryChanged, watch, [watch, folder, stirred] {
            // The folder itself may have been made or removed: watched again when it is back.
            if (QFileInfo(folder).isDir() && !watch->directories().contains(folder))
                watch->addPath(folder);
            stirred();
        });
        // The folder, and the one it is made in: the folder may come and go with the device.
        for (const QString& path : {folder, QFileInfo(folder).absolutePath()})
            if (QFileInfo(path).isDir() && !watch->directories().contains(path))
                watch->addPath(path);
        return watch;
    };
}
