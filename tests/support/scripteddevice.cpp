/*
 * Serves a scripted device on the link's socket from a thread of its own, which the constructor
 * waits on until it has tried to listen and the destructor stops through stop_. Each pass accepts
 * connections, reads input, hands each complete frame to the script and sends the answer in timed
 * pieces. Only requests_ is shared with the test's thread, under guard_. The scripted helpers
 * build well-formed replies and a small file store that a script may delegate to.
 */
#include "support/scripteddevice.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <algorithm>
#include <memory>
#include <vector>

ScriptedDevice::ScriptedDevice(DeviceScript script) : script_(std::move(script))
{
    // listening_ is final once get returns, because serve sets the promise before its loop.
    std::future<bool> heard = ready_.get_future();
    thread_.reset(QThread::create([this] { serve(); }));
    thread_->start();
    listening_ = heard.get();
}

ScriptedDevice::~ScriptedDevice()
{
    stop_ = true;
    thread_->wait();
}

QList<devlink::Op> ScriptedDevice::requests() const
{
    QMutexLocker lock(&guard_);
    return requests_;
}

namespace {

// One connection: what came in, and what is still to go out and when.
struct Peer {
    std::unique_ptr<QLocalSocket> socket;
    QByteArray in;
    QList<QByteArray> pieces;
    QList<int> delays;
    QDeadlineTimer next;
    bool hangUpAfter = false;
    bool silent = false;
};

}  // namespace

void ScriptedDevice::serve()
{
    QLocalServer server;
    // Clears a socket file left behind, which would make listen fail.
    QLocalServer::removeServer(devlink::socketPath());
    server.setSocketOptions(QLocalServer::UserAccessOption);
    // Set exactly once, even on failure, so the constructor never waits forever; if the folder
    // cannot be prepared, listen is not attempted.
    ready_.set_value(devlink::prepareSocketFolder() && server.listen(devlink::socketPath()));
    std::vector<Peer> peers;
    while (!stop_) {
        if (server.waitForNewConnection(5)) {
            while (QLocalSocket* s = server.nextPendingConnection())
                peers.push_back(Peer{std::unique_ptr<QLocalSocket>(s), {}, {}, {}, QDeadlineTimer(0), false, false});
        }
        for (Peer& peer : peers) {
            if (!peer.socket)
                continue;
            peer.socket->waitForReadyRead(1);
            peer.in += peer.socket->readAll();
            // Requests are answered in order, one at a time.
            bool tooLarge = false;
            // A frame is taken only when nothing is still queued and the peer is not silenced, so
            // a silent answer leaves every later request unread.
            while (peer.pieces.isEmpty() && !peer.silent) {
                std::optional<QByteArray> body = devlink::takeFrame(peer.in, tooLarge);
                if (!body)
                    break;
                ScriptedRequest request;
                // An empty frame is recorded with opcode 0.
                request.op = static_cast<devlink::Op>(body->isEmpty() ? 0 : static_cast<quint8>(body->at(0)));
                request.body = *body;
                {
                    QMutexLocker lock(&guard_);
                    requests_ << request.op;
                }
                const ScriptedAnswer answer = script_(request);
                peer.silent = answer.silent;
                peer.hangUpAfter = answer.hangUp;
                // A silent device sends nothing, whatever the answer holds.
                const QByteArray bytes = answer.silent ? QByteArray() : answer.bytes;
                // Example: 10 bytes with pieceBytes 4 give pieces of 4, 4 and 2, each pieceDelayMs
                // apart; with pieceBytes 0 all 10 go in one piece at once.
                const int size = answer.pieceBytes > 0 ? answer.pieceBytes : int(std::max<qsizetype>(1, bytes.size()));
                for (qsizetype at = 0; at < bytes.size(); at += size) {
                    peer.pieces << bytes.mid(at, size);
                    peer.delays << (answer.pieceBytes > 0 ? answer.pieceDelayMs : 0);
                }
                // A hang-up with nothing to send closes at once.
                if (peer.pieces.isEmpty() && peer.hangUpAfter) {
                    peer.socket->disconnectFromServer();
                    peer.socket.reset();
                    break;
                }
                // The first piece waits its delay too; with no pieces, value(0) gives 0, an
                // already expired deadline.
                peer.next = QDeadlineTimer(peer.delays.value(0));
            }
            if (!peer.socket)
                continue;
            while (!peer.pieces.isEmpty() && peer.next.hasExpired()) {
                peer.socket->write(peer.pieces.takeFirst());
                peer.socket->flush();
                peer.delays.removeFirst();
                peer.next = QDeadlineTimer(peer.delays.value(0));
                if (peer.pieces.isEmpty() && peer.hangUpAfter) {
                    // Lets the last piece leave before the disconnect, for up to 1 s.
                    peer.socket->waitForBytesWritten(1000);
                    peer.socket->disconnectFromServer();
                    peer.socket.reset();
                    break;
                }
            }
            // A program that went away hears nothing more, however much was still to go.
            if (peer.socket && peer.socket->state() == QLocalSocket::UnconnectedState)
                peer.socket.reset();
        }
        // Drops every peer whose socket was hung up or found closed this pass.
        std::erase_if(peers, [](const Peer& p) { return !p.socket; });
    }
    for (Peer& peer : peers)
        if (peer.socket)
            peer.socket->abort();
    server.close();
}

namespace scripted {

// Each reply body starts with the result as i32; version adds bios and entries after it, and
// listing and content add their bytes.
QByteArray plain(qint32 result) { return devlink::frame(devlink::Writer().i32(result).body()); }

QByteArray version(qint32 bios, qint32 entries)
{
    return devlink::frame(devlink::Writer().i32(0).i32(bios).i32(entries).body());
}

QByteArray listing(const QByteArray& text, qint32 result)
{
    return devlink::frame(devlink::Writer().i32(result).bytes(text).body());
}

QByteArray content(const QByteArray& bytes, qint32 result)
{
    return devlink::frame(devlink::Writer().i32(result).bytes(bytes).body());
}

QByteArray requestName(const ScriptedRequest& request)
{
    devlink::Reader in(request.body);
    // Skips the opcode byte; the name is the first bytes field after it.
    in.u8();
    return in.bytes();
}

QByteArray Files::text() const
{
    QByteArray out;
    // Example: a 1234-byte A.PEX first gives "  0:    1234 A.PEX", and 100 free sectors end the
    // text with "  100 sectors (409600 bytes free)"; the qint64 keeps large sector counts from
    // overflowing.
    for (qsizetype i = 0; i < files.size(); ++i)
        out += QByteArray::number(i).rightJustified(3, ' ') + ":" +
               QByteArray::number(files[i].second.size()).rightJustified(8, ' ') + " " + files[i].first + "\n";
    return out + QByteArray::number(freeSectors).rightJustified(5, ' ') + " sectors (" +
           QByteArray::number(qint64(freeSectors) * 4096) + " bytes free)\n";
}

ScriptedAnswer Files::answer(const ScriptedRequest& request)
{
    const QByteArray name = requestName(request);
    const auto found = std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.first == name; });
    switch (request.op) {
    case devlink::Op::Write: {
        // The device keeps what it is sent, as the virtual device does.
        devlink::Reader in(request.body);
        in.u8();
        in.bytes();
        const QByteArray bytes = in.bytes();
        // A body the reader cannot parse answers result 1 and changes nothing.
        if (!in.ok())
            return {plain(1)};
        // A new name goes to the end, while an existing one keeps its place in the order.
        if (found == files.end())
            files.append({name, bytes});
        else
            found->second = bytes;
        return {plain(0)};
    }
    case devlink::Op::GetVersion: return {version(0x0114)};
    case devlink::Op::Dir: return {listing(text())};
    // A missing file answers empty content with result 1.
    case devlink::Op::Read: return {found == files.end() ? content({}, 1) : content(found->second)};
    case devlink::Op::Delete:
        if (found == files.end())
            return {plain(1)};
        files.erase(found);
        return {plain(0)};
    default: return {plain(0)};
    }
}

}  // namespace scripted
