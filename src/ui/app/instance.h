#pragma once
// One window a session takes the files a later "mokuren FILE..." names: the
// desktop opens archives with the program, and they all reach one library.
// The process that holds a lock beside the window's socket is that window;
// any other start hands its files over (common/handoff) and ends.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

// Where the running window listens: in the user's private runtime folder.
QString instanceSocketPath();
// The lock the session's window holds, beside the socket.
QString instanceLockPath();

enum class HandOver {
    Taken,
    Refused,     // the window could not read what came (another program, another version)
    Unanswered,  // the window has them but did not answer in time: it may take them still
    NoWindow,    // none listens, or it went away before it answered; or no message carries these files
};
// Hands the files to the window that runs; an empty list brings it forward.
HandOver handToRunningWindow(const QStringList& files, int timeoutMs = 15000);

class InstanceServer : public QObject {
    Q_OBJECT
public:
    explicit InstanceServer(QObject* parent = nullptr);
    ~InstanceServer() override;

    enum class Claim { Taken, Held, Unavailable };
    // Takes the session's window lock, kept until this goes. Held: another
    // process holds it. Unavailable: there is no private folder for it.
    Claim claim();

    // Listens, unless another window already does or holds the lock (false
    // then). A socket left by a window that ended without closing it is taken over.
    bool listen();

signals:
    // Full paths, in the order named; none when a start only wants the window
    // brought forward. Always after the connection's handler has returned: a
    // question the files raise may outlast the connection.
    void filesHanded(const QStringList& files);
    // What came was no list of files: nothing was taken.
    void handOffRefused();

private:
    void takeConnection();
    void readFrom(QLocalSocket* socket, QByteArray& received);
    QLocalServer* server_;
    std::unique_ptr<QLockFile> lock_;
    QList<QPointer<QLocalSocket>> open_;  // connections being read, oldest first
};

enum class Joined {
    Window,      // this start is the window (listening when it can)
    HandedOver,  // the window that runs took the files
    Refused,     // the window that runs could not read them
    Unanswered,  // the window that runs did not answer
};
// Before start-up reads any settings: becomes the session's window, or hands
// the files to the one that is, waiting for a window that another start is
// just opening for at most waitMs. A window that holds the lock but never
// listens, or files no message can carry, make a window of this start's own.
Joined joinSession(InstanceServer& server, const QStringList& files, int waitMs = 5000);
