// The device link's document against the virtual device: every example
// exchange in docs/device-link.md, sent byte for byte, gets the reply the
// document shows.
#include "device/linkprotocol.h"
#include "support/emulator.h"

#include <QFile>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// One documented request and the reply the device must give to it, both as raw frame bytes.
struct Exchange {
    QByteArray request;
    QByteArray reply;
    QList<qsizetype> anyByte;  // places in reply written "xx": a byte that differs from run to run
    int line = 0;              // where the request stands in the document
};

// The document's exchange blocks, each a list of request and reply frames.
QList<QList<Exchange>> documentedExchanges(QString* error)
{
    // If the document cannot be opened, error is filled and no blocks come back, so callers must
    // check error and not only whether the list is empty.
    QFile file(QStringLiteral(MOKUREN_LINK_DOC));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return {};
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    QList<QList<Exchange>> blocks;
    bool inBlock = false;
    QByteArray* filling = nullptr;
    for (int i = 0; i < lines.size(); ++i) {
        // Everything from the first '#' on is a note and is dropped before parsing, but the fence
        // checks below look at the whole line.
        const QString line = lines[i].section(u'#', 0, 0);
        // Only fences tagged "exchange" open a block, so other fenced text in the document is
        // never parsed; each opening starts a new block, even one that stays empty.
        if (lines[i].startsWith(QStringLiteral("```exchange"))) {
            inBlock = true;
            blocks.append(QList<Exchange>());
            continue;
        }
        if (!inBlock)
            continue;
        // Clearing filling makes a blank-led line at the top of the next block an error instead of
        // extending this block's last frame.
        if (lines[i].startsWith(QStringLiteral("```"))) {
            inBlock = false;
            filling = nullptr;
            continue;
        }
        QString hex = line;
        // '>' starts a new exchange and keeps its 1-based line number for failure traces; the rest
        // of the line is hex.
        if (line.startsWith(u'>')) {
            blocks.last().append(Exchange{{}, {}, {}, i + 1});
            filling = &blocks.last().last().request;
            hex = line.mid(1);
        } else if (line.startsWith(u'<')) {
            if (blocks.last().isEmpty()) {
                *error = QStringLiteral("line %1: a reply before any request").arg(i + 1);
                return {};
            }
            filling = &blocks.last().last().reply;
            hex = line.mid(1);
        } else if (!line.startsWith(u' ') || !filling) {
            if (!line.trimmed().isEmpty()) {
                *error = QStringLiteral("line %1: neither a request, a reply nor a continuation").arg(i + 1);
                return {};
            }
            continue;
        }
        // Tokens are split on blanks with empties skipped, so spacing between bytes is free.
        for (const QString& byte : hex.split(u' ', Qt::SkipEmptyParts)) {
            // "xx" is allowed only in a reply: it records its offset and puts a zero there, and
            // the test zeroes the same offset of the received reply. For "< 03 xx 01" the reply is
            // 03 00 01 with anyByte {1}; in a request "xx" fails the hex check.
            if (byte == QStringLiteral("xx") && filling == &blocks.last().last().reply) {
                blocks.last().last().anyByte << filling->size();
                filling->append('\0');
                continue;
            }
            bool ok = false;
            const uint value = byte.toUInt(&ok, 16);
            // The length check rejects tokens such as "1" or "100" that toUInt would still accept.
            if (!ok || byte.size() != 2) {
                *error = QStringLiteral("line %1: %2 is not a byte in hex").arg(i + 1).arg(byte);
                return {};
            }
            filling->append(static_cast<char>(value));
        }
    }
    // A block still open at the end of the file is kept.
    return blocks;
}

// One frame back from the device, whole, or empty when none comes.
QByteArray replyFrame(QLocalSocket& socket)
{
    QByteArray buffer;
    while (true) {
        // Each try parses a copy because takeFrame consumes what it parses (the second test relies
        // on this), so buffer stays whole for the next read.
        QByteArray copy = buffer;
        bool tooLarge = false;
        if (const std::optional<QByteArray> body = devlink::takeFrame(copy, tooLarge))
            return devlink::frame(*body);
        // An oversized length or three seconds of silence gives an empty reply, which then fails
        // against the non-empty documented one.
        if (tooLarge || !socket.waitForReadyRead(3000))
            return {};
        buffer += socket.readAll();
    }
}

}  // namespace

TEST(LinkDocument, EveryExampleIsWhatTheVirtualDeviceDoes)
{
    QString error;
    const QList<QList<Exchange>> blocks = documentedExchanges(&error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // Three blocks at the least keeps the test from passing with nothing parsed.
    ASSERT_GE(blocks.size(), 3);
    for (const QList<Exchange>& block : blocks) {
        // Exchanges in one block may depend on the ones before them, but no block depends on
        // another.
        EmulatorProcess device;  // each block on a device just started
        ASSERT_TRUE(device.start());
        QLocalSocket socket;
        socket.connectToServer(devlink::socketPath());
        ASSERT_TRUE(socket.waitForConnected(3000));
        for (const Exchange& exchange : block) {
            SCOPED_TRACE("docs/device-link.md:" + std::to_string(exchange.line));
            // Without this, a request with no '<' line would pass if the device answered nothing.
            ASSERT_FALSE(exchange.reply.isEmpty()) << "a request without its reply";
            ASSERT_EQ(socket.write(exchange.request), exchange.request.size());
            ASSERT_TRUE(socket.waitForBytesWritten(3000));
            QByteArray reply = replyFrame(socket);
            // Offsets past a short reply are skipped; the reply keeps its length and still fails.
            for (const qsizetype at : exchange.anyByte)
                if (at < reply.size())
                    reply[at] = '\0';
            // Spaced hex prints both frames readably when they differ.
            EXPECT_EQ(reply.toHex(' ').toStdString(), exchange.reply.toHex(' ').toStdString());
        }
    }
}

// The examples show every request the program makes, each in a frame whose
// length is its body's.
TEST(LinkDocument, EveryRequestHasAnExample)
{
    QString error;
    QSet<int> shown;
    for (const QList<Exchange>& block : documentedExchanges(&error))
        for (const Exchange& exchange : block) {
            // Copied because takeFrame consumes it; an empty remainder proves the '>' lines held
            // exactly one frame.
            QByteArray request = exchange.request;
            bool tooLarge = false;
            const std::optional<QByteArray> body = devlink::takeFrame(request, tooLarge);
            ASSERT_TRUE(body && request.isEmpty()) << "line " << exchange.line << ": not one whole frame";
            // The body's first byte is taken as the request's operation number.
            shown.insert(static_cast<quint8>(body->at(0)));
        }
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // Each of these seven operations needs at least one documented request.
    for (const devlink::Op op : {devlink::Op::GetVersion, devlink::Op::Dir, devlink::Op::Read, devlink::Op::Write,
                                 devlink::Op::Delete, devlink::Op::WriteSrf, devlink::Op::RtcSet})
        EXPECT_TRUE(shown.contains(static_cast<int>(op))) << "no example of request " << static_cast<int>(op);
}
