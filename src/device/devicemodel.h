#pragma once
// The device as the window sees it: one snapshot that the panels, the send
// check, the status bar and the menus observe. Every operation on the device
// ends by refreshing it. While idle it notices by itself a device that goes
// away or comes back, and files another program changed (by the device's
// change mark): it probes at most once per probe interval, off the calling
// thread, never while an operation runs, and not at all while watching is off
// (a minimised window).
#include "common/progress.h"
#include "device/devicelink.h"
#include "device/devicesession.h"
#include "device/devicesnapshot.h"

#include <QElapsedTimer>
#include <QObject>

#include <memory>
#include <optional>

class BridgeStarter;
class QTimer;
template <typename T>
class QFutureWatcher;

class DeviceModel : public QObject {
    Q_OBJECT
public:
    static constexpr int kProbeIntervalMs = 2000;

    explicit DeviceModel(QObject* parent = nullptr);
    ~DeviceModel() override;

    // The link every device command uses (tests give one with a short timeout).
    void setLink(const DeviceLink& link);
    const DeviceLink& link() const { return link_; }
    // The device library's bridge, started by the link's sessions when no
    // device answers; null: none (the virtual device, or a bridge started by
    // hand). A starter replaced or left with the model ends its bridge.
    void setBridge(std::shared_ptr<BridgeStarter> starter);
    const std::shared_ptr<BridgeStarter>& bridge() const { return bridge_; }
    // Why the device library could not be used, in the bridge's words; empty
    // when nothing speaks against it. Read again with every snapshot and probe.
    const QString& bridgeProblem() const { return bridgeProblem_; }

    const DeviceSnapshot& snapshot() const { return snapshot_; }
    bool connected() const { return snapshot_.connected(); }

    // Reads the device afresh and tells the observers.
    void refresh();

    // Marks an operation on the device: no probe runs while one lives, and its
    // end refreshes the model. run: the operation's progress contract, for
    // whoever wants to stop it (a window being closed).
    class Operation {
    public:
        explicit Operation(DeviceModel& model, Progress* run = nullptr);
        ~Operation();
        Operation(const Operation&) = delete;
        Operation& operator=(const Operation&) = delete;

    private:
        DeviceModel& model_;
        Progress* outer_;
    };
    bool busy() const { return busy_ > 0; }
    // The progress of the operation under way that can be stopped; null when none.
    Progress* currentRun() const { return run_; }

    // Probing by itself, on or off; off at first.
    void setWatching(bool on);
    bool watching() const { return watching_; }
    // A watch on where devices come and go (the kind of session's own, such as
    // localSocketPlugs): what it hears calls for a probe at once.
    void watchPlugs(const PlugWatch& watch);
    // How many probes were started: tests and benchmarks count them.
    int probesStarted() const { return probes_; }

signals:
    // The snapshot was replaced: after every refresh, and when a probe found the device or lost it.
    void changed();
    // The device was found (true) or lost (false).
    void connectionChanged(bool connected);
    // An operation began (true) or the last one ended (false): one at a time,
    // so the device commands wait meanwhile.
    void busyChanged(bool busy);

private:
    void apply(DeviceSnapshot snapshot);
    void probeSoon();
    void probe();
    void probeDone();
    bool mayProbe() const;
    bool takeBridgeProblem();

    DeviceLink plainLink_;  // as given, without the bridge
    DeviceLink link_;
    std::shared_ptr<BridgeStarter> bridge_;
    QString bridgeProblem_;
    DeviceSnapshot snapshot_;
    int busy_ = 0;
    Progress* run_ = nullptr;
    bool watching_ = false;
    int generation_ = 0;  // counts refreshes: a probe begun before one is stale
    int probes_ = 0;
    int probeGeneration_ = 0;
    QTimer* tick_;
    QTimer* soon_;
    QElapsedTimer sinceProbe_;
    QFutureWatcher<std::optional<DeviceSnapshot>>* running_;
};
