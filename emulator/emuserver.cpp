/*
 * Answers the device link with a FlashImage held in memory. onConnection takes each socket,
 * onReadable gathers its bytes into a buffer and takes out whole frames, handle carries out each
 * request on the image, and reply sends the framed answer. Fault options can slow the link to a
 * byte rate and add latency, or stop answering or drop the connection after a count of requests.
 * Per-socket timing lives in three hashes beside the buffers; all four entries are cleared
 * together on disconnect. Successful changes are saved to the image file and raise changeMark_.
 */
#include "emuserver.h"
#include "linkplace.h"

#include "device/clock.h"
#include "device/linkprotocol.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QRandomGenerator>
#include <QTimer>

#include <chrono>

// changeMark_ starts at a random value, so an emulator that is started again reads as a change to
// anyone comparing marks.
EmuServer::EmuServer(FlashImage image, QString imagePath, FaultOptions faults, QObject* parent)
    : QObject(parent),
      image_(std::move(image)),
      imagePath_(std::move(imagePath)),
      faults_(faults),
      changeMark_(QRandomGenerator::global()->generate())
{
}

bool EmuServer::placeIsFree(QString* error) { return linkplace::isFree(error); }

bool EmuServer::listen(QString* error)
{
    server_ = linkplace::listen(this, error);
    if (!server_)
        return false;
    connect(server_, &QLocalServer::newConnection, this, &EmuServer::onConnection);
    return true;
}

void EmuServer::onConnection()
{
    // One newConnection signal may stand for several connections, so every pending one is taken.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        buffers_.insert(socket, {});
        // A slow link holds back what it has not carried yet: the sender waits for it.
        if (faults_.bytesPerSecond > 0)
            socket->setReadBufferSize(pieceBytes());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadable(socket); });
        // Dropping all four entries makes any timer that is still due find no buffer and return.
        // deleteLater is used because the socket itself is emitting the signal.
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            buffers_.remove(socket);
            busyUntil_.remove(socket);
            takenUntil_.remove(socket);
            readDue_.remove(socket);
            socket->deleteLater();
        });
    }
}

// Takes at most one piece, and only once the socket's turn has come, then sets when the next piece
// may be taken. At 1000 bytes/s a 20-byte piece holds the link for 20 ms.
void EmuServer::takeAtRate(QLocalSocket* socket, QByteArray& buffer)
{
    if (!clock_.isValid())
        clock_.start();
    const qint64 now = clock_.elapsed();
    qint64& until = takenUntil_[socket];
    // Requests and replies share the cable: the next request waits for the last reply.
    until = std::max(until, busyUntil_.value(socket, 0));
    if (until <= now) {
        const QByteArray part = socket->read(pieceBytes());
        buffer += part;
        until = now + std::max<qint64>(1, part.size() * 1000 / faults_.bytesPerSecond);
    }
    // readDue_ keeps at most one timer pending per socket; it fires when the turn comes, and never
    // in under 1 ms.
    if (socket->bytesAvailable() > 0 && !readDue_.value(socket)) {
        readDue_[socket] = true;
        QTimer::singleShot(std::chrono::milliseconds(std::max<qint64>(1, until - now)), socket, [this, socket] {
            if (!buffers_.contains(socket))
                return;  // gone meanwhile
            readDue_[socket] = false;
            onReadable(socket);
        });
    }
}

// The bytes the rate carries in 20 ms, and at least 1. For example, 9600 bytes/s gives 192, and 10
// bytes/s gives 0, which is raised to 1.
qsizetype EmuServer::pieceBytes() const
{
    constexpr qint64 kPieceMs = 20;
    return std::max<qsizetype>(1, faults_.bytesPerSecond * kPieceMs / 1000);
}

void EmuServer::onReadable(QLocalSocket* socket)
{
    if (!buffers_.contains(socket))
        return;
    QByteArray& buffer = buffers_[socket];
    if (faults_.bytesPerSecond > 0)
        takeAtRate(socket, buffer);
    else
        buffer += socket->readAll();
    while (true) {
        bool tooLarge = false;
        // One call takes at most one whole frame off the buffer, so the loop handles every request
        // that one read brought in.
        std::optional<QByteArray> request = devlink::takeFrame(buffer, tooLarge);
        if (tooLarge) {
            socket->abort();  // nothing sensible can follow an oversized frame
            return;
        }
        if (!request)
            return;
        // served_ counts requests across all connections, not per socket.
        ++served_;
        // With dropAfter 2, the third request closes the connection and gets no reply. A negative
        // value turns this off.
        if (faults_.dropAfter >= 0 && served_ > faults_.dropAfter) {
            socket->abort();
            return;
        }
        // Past stopAfter, each request is taken but answered with nothing, and the connection
        // stays open.
        if (faults_.stopAfter >= 0 && served_ > faults_.stopAfter)
            continue;
        reply(socket, devlink::frame(handle(*request)));
    }
}

void EmuServer::reply(QLocalSocket* socket, const QByteArray& frame)
{
    if (faults_.bytesPerSecond <= 0 && faults_.latencyMs <= 0) {
        socket->write(frame);
        return;
    }
    if (!clock_.isValid())
        clock_.start();
    // Requests and replies share the cable: each waits for the one before it.
    // The request was taken in at the rate; the reply goes out at the rate
    // too, piece by piece, as a cable carries it.
    const qint64 rate = faults_.bytesPerSecond;
    // The reply starts at the latest of now, the end of this socket's last reply, and the end of
    // taking in the request, plus the latency.
    qint64 at = std::max({clock_.elapsed(), busyUntil_.value(socket, 0), takenUntil_.value(socket, 0)}) +
                faults_.latencyMs;
    const qsizetype piece = rate > 0 ? pieceBytes() : frame.size();
    // At 1000 bytes/s with 20-byte pieces, a 50-byte frame goes out as 20, 20 and 10 bytes at
    // at+20, at+40 and at+50 ms. With no rate, the whole frame goes at once.
    for (qsizetype from = 0; from < frame.size(); from += piece) {
        const QByteArray part = frame.mid(from, piece);
        if (rate > 0)
            at += std::max<qint64>(1, part.size() * 1000 / rate);
        QTimer::singleShot(std::chrono::milliseconds(std::max<qint64>(0, at - clock_.elapsed())), socket,
                           [socket, part] { socket->write(part); });
    }
    // The next request and the next reply on this socket wait for this end time.
    busyUntil_[socket] = at;
}

bool EmuServer::commit() { return image_.save(imagePath_); }

template <typename F>
qint32 EmuServer::change(F operation)
{
    // What cannot be kept on the image did not happen.
    FlashImage before = image_;
    qint32 result = operation();
    if (result == 0 && !commit()) {
        image_ = before;
        result = devlink::kFailure;
    }
    if (result == 0)
        ++changeMark_;
    return result;
}

QByteArray EmuServer::handle(const QByteArray& request)
{
    devlink::Reader in(request);
    devlink::Writer out;
    auto op = static_cast<devlink::Op>(in.u8());
    switch (op) {
    case devlink::Op::GetVersion:
        // The mode field is read and not used.
        in.i32();
        out.i32(0)
            .i32((image_.biosMajor << 8) | image_.biosMinor)
            .i32(image_.maxFiles)
            .i32(static_cast<qint32>(changeMark_));
        break;
    case devlink::Op::Dir: {
        qint32 length = in.i32();
        // The mode is not used. The length is clamped to 0 through 1 MiB.
        in.i32();
        out.i32(0).bytes(image_.listing(std::clamp(length, 0, 1 << 20)));
        break;
    }
    case devlink::Op::Read: {
        QByteArray name = in.bytes();
        QByteArray data;
        qint32 result = in.ok() ? image_.read(name, data) : devlink::kFailure;
        // On failure data stays empty, so the reply still carries an empty content field.
        out.i32(result).bytes(data);
        break;
    }
    case devlink::Op::Write: {
        QByteArray name = in.bytes();
        QByteArray data = in.bytes();
        if (!in.ok()) {
            out.i32(devlink::kFailure);
            break;
        }
        out.i32(change([&] { return image_.write(name, data); }));
        break;
    }
    case devlink::Op::Delete: {
        QByteArray name = in.bytes();
        out.i32(in.ok() ? change([&] { return image_.remove(name); }) : devlink::kFailure);
        break;
    }
    case devlink::Op::WriteSrf: {
        QByteArray srf = in.bytes();
        in.i32();
        // The mode is not used, and the reply says what start returned.
        qint32 result = in.ok() ? image_.start(srf) : devlink::kFailure;
        if (result == 0)
            commit();
        out.i32(result);
        break;
    }
    case devlink::Op::RtcSet: {
        DeviceClock c;
        c.set = true;
        c.year = in.i32();
        c.month = in.i32();
        c.day = in.i32();
        c.hour = in.i32();
        c.minute = in.i32();
        c.second = in.i32();
        // The time is checked before the image is touched, by the same rule the bridge applies.
        if (!in.ok() || !isDeviceClockTime(c.year, c.month, c.day, c.hour, c.minute, c.second)) {
            out.i32(devlink::kFailure);
            break;
        }
        image_.setClock(c);
        // The reply says 0 only when the image could be saved.
        out.i32(commit() ? 0 : devlink::kFailure);
        break;
    }
    default:
        out.i32(devlink::kFailure);
    }
    return out.body();
}
