#pragma once
// Answers the device link for one device image.
#include "flashimage.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>

class QLocalServer;
class QLocalSocket;

struct FaultOptions {
    int stopAfter = -1;  // stop answering after this many requests (-1: never)
    int dropAfter = -1;  // close the connection instead of answering after this many
    int bytesPerSecond = 0;  // a slow link: each request and reply takes its bytes' time (0: no limit)
    int latencyMs = 0;       // and each reply this much more
};

class EmuServer : public QObject {
    Q_OBJECT
public:
    EmuServer(FlashImage image, QString imagePath, FaultOptions faults, QObject* parent = nullptr);
    // Whether this device may answer: the link's folder is private and no other
    // device answers there. False with a reason when not.
    static bool placeIsFree(QString* error);
    // Listens at the link's place; false with a reason when it cannot.
    bool listen(QString* error);

    // One request's body to its reply's body; changes are saved to the image.
    QByteArray handle(const QByteArray& request);

private:
    void onConnection();
    void onReadable(QLocalSocket* socket);
    // A slow link: takes in what the cable carries by now, and comes back for the rest.
    void takeAtRate(QLocalSocket* socket, QByteArray& buffer);
    // Sends a reply, late as the link's rate and latency make it.
    void reply(QLocalSocket* socket, const QByteArray& frame);
    // What a slow link carries in one go.
    qsizetype pieceBytes() const;
    bool commit();
    // Runs a change of the image and saves it; a failed save undoes it.
    template <typename F>
    qint32 change(F operation);

    FlashImage image_;
    QString imagePath_;
    FaultOptions faults_;
    int served_ = 0;
    QLocalServer* server_ = nullptr;
    QHash<QLocalSocket*, QByteArray> buffers_;
    // A slow link: when each connection's last reply has gone out, in ms of clock_.
    QHash<QLocalSocket*, qint64> busyUntil_;
    // ... and until when it is busy taking in the request's bytes read so far.
    QHash<QLocalSocket*, qint64> takenUntil_;
    QHash<QLocalSocket*, bool> readDue_;  // a read is set for later
    QElapsedTimer clock_;
    // Raised with every change of the files; starts anywhere, so that a device
    // started again is not taken for the one before.
    quint32 changeMark_;
};
