#pragma once
// A real pece-bridge process on a private runtime folder, loading the stand-in
// device library (libtestpece) with its own device folder, and a temporary
// folder of its own (TMPDIR) so that a test sees every file it leaves.
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

class BridgeProcess {
public:
    // Points this process's device link at a fresh private folder.
    BridgeProcess();
    ~BridgeProcess();
    BridgeProcess(const BridgeProcess&) = delete;
    BridgeProcess& operator=(const BridgeProcess&) = delete;

    static QString defaultLibrary();
    // Starts the bridge with a reply timeout of 1.5 s; true once it says "ready".
    bool start(const QString& library = defaultLibrary(), const QStringList& options = {});
    // Waits up to ms for the bridge to end by itself.
    bool waitForExit(int ms);
    bool running() const { return process_.state() != QProcess::NotRunning; }
    // How it ended: its exit status, or -1 when it was killed by a signal (a crash).
    int exitStatus() const;
    // SIGTERM, and waits for its end.
    void terminate();
    void kill();
    QString errorOutput();
    QString output();

    // The stand-in library's device: files/, order, switches, calls.log.
    QString deviceFolder() const { return device_.path(); }
    // Replaces the switches file: one switch a line.
    void setSwitches(const QStringList& lines) const;
    // calls.log, each line without its process and thread.
    QStringList calls() const;
    // What is in the bridge's temporary folder: its private folder's files
    // while it runs (the folder itself not counted), and anything at all once it ended.
    QStringList leftInTemp() const;
    // The bridge's own private folder (empty when there is none).
    QString scratchFolder() const;

private:
    // Under /tmp whatever TMPDIR says: a socket's path must stay short.
    QTemporaryDir runtime_{QStringLiteral("/tmp/pece-test-XXXXXX")};
    QTemporaryDir device_;
    QTemporaryDir temp_;
    QByteArray savedRuntime_;
    QProcess process_;
    QByteArray out_;
    QByteArray err_;
};

// What breaks the rule that every call of the library lies in one bracket
// (ismInit, one call, ismExit, each begun after the one before ended), or
// that the library saw no call out of turn; empty when the log keeps it.
QString bracketProblem(const QStringList& calls);
