#pragma once
// pece-bridge started on demand: when a device library is set and no device
// answers, the program starts the bridge itself, waits for it to listen and
// connects again. It keeps the bridge it started while it lives and ends it
// when it goes; a bridge it did not start is never touched.
//
// A bridge that crashed or ended itself (after a library call that hung) is
// replaced at the next look. One that could not use the library (exit status
// 2) is not started again for the same library file until the file changes;
// its reason is kept for the window to show.
//
// Threads: any thread may ask; one start runs at a time, the others wait for it.
#include "device/childprocess.h"
#include "device/devicesession.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class BridgeStarter {
public:
    // The bridge waits so long for its "ready" line at most.
    static constexpr int kReadyTimeoutMs = 5000;

    // program: the pece-bridge to start; by default the one beside this program.
    explicit BridgeStarter(QString library, QString program = QString());
    // Ends the bridge it started.
    ~BridgeStarter();
    BridgeStarter(const BridgeStarter&) = delete;
    BridgeStarter& operator=(const BridgeStarter&) = delete;

    const QString& library() const { return library_; }

    // Asked when no device answered a connection: starts a bridge (ending one
    // of ours that no longer answers) unless the library is known not to work.
    // True once a new bridge listens, so that connecting again is worth it.
    // replyTimeoutMs: the session's; the bridge gives a library call less, so
    // that its "no answer" comes before the session gives up. stopped is asked
    // while it waits.
    bool start(int replyTimeoutMs, const std::function<bool()>& stopped = {});
    // Asked when a session lost its link or got no answer: a bridge of ours
    // that is ending (it crashed, or ends itself after a call that hung) is
    // given up to ms to be gone, so that the next look replaces it rather than
    // reaching it on its way out.
    void settle(int ms = 1000);
    // Ends the bridge it started, now, and starts none any more (the program is ending).
    void close();

    // Why the library could not be used, in the bridge's words; empty while
    // nothing speaks against it.
    QString problem() const;
    // The process of the bridge it started and that runs; 0 when none.
    long long bridgeProcess() const;
    // How many bridges it started (tests count them).
    int starts() const;

private:
    struct Stamp {
        bool exists = false;
        qint64 size = -1;
        QDateTime modified;
        bool operator==(const Stamp&) const = default;
    };
    Stamp stampOfLibrary() const;
    void setProblem(const QString& problem);

    const QString library_;
    const QString program_;
    std::mutex starting_;  // one start or end at a time; held while the bridge gets ready
    ChildProcess bridge_;
    std::optional<Stamp> refused_;  // the library file as it was when the bridge could not use it
    bool closed_ = false;

    mutable std::mutex state_;  // what others read while a start runs
    QString problem_;
    long long running_ = 0;
    int starts_ = 0;
};

// The pece-bridge beside the running program.
QString bridgeProgram();

// Sessions that, when no device answers, ask the starter for a bridge and
// connect once more. sessions: the kind of session wrapped; the local socket's
// by default.
DeviceSessionFactory bridgedSessions(std::shared_ptr<BridgeStarter> starter, DeviceSessionFactory sessions = {});
