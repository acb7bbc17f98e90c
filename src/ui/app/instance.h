#pragma once
// One running window takes the files a later "mokuren FILE..." names: the
// desktop opens archives with the program, and they all reach one library.
#include <QObject>
#include <QStringList>

class QLocalServer;

// Where the running window listens: in the user's private runtime folder.
QString instanceSocketPath();

// Hands the files to a window that runs; false when none took them (then
// this process opens its own window).
bool handToRunningWindow(const QStringList& files, int timeoutMs = 3000);

class InstanceServer : public QObject {
    Q_OBJECT
public:
    explicit InstanceServer(QObject* parent = nullptr);
    ~InstanceServer() override;

    // Listens, unless another window already does (false then). A socket left
    // by a window that ended without closing it is taken over.
    bool listen();

signals:
    // Full paths, in the order named.
    void filesHanded(const QStringList& files);

private:
    void takeConnection();
    QLocalServer* server_;
};
