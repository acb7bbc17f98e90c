#pragma once
// One running window takes the files a later "mokuren FILE..." names: the
// desktop opens archives with the program, and they all reach one library.
// The later start hands its files over (common/handoff) and ends.
#include <QObject>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

// Where the running window listens: in the user's private runtime folder.
QString instanceSocketPath();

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

    // Listens, unless another window already does (false then). A socket left
    // by a window that ended without closing it is taken over.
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
};
