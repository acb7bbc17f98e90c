#include "device/devicemodel.h"

#include "device/bridgestarter.h"

#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// What a probe found: nullopt when nothing changed (connected as before, and
// the device's change mark, when it keeps one, as last read).
std::optional<DeviceSnapshot> probeDevice(const DeviceLink& link, bool wasConnected,
                                          std::optional<quint32> lastMark)
{
    BiosVersion version;
    const DeviceResult answer = link.biosVersion(version);
    if (answer.isNoDevice())
        return wasConnected ? std::optional<DeviceSnapshot>(DeviceSnapshot{}) : std::nullopt;
    // Another program (pece, a second window) changed the files: read them again.
    const bool changed = answer.isDone() && version.changeMark && version.changeMark != lastMark;
    if (wasConnected && !changed)
        return std::nullopt;
    return readDevice(link);  // found, or changed: its files too
}

}  // namespace

DeviceModel::DeviceModel(QObject* parent)
    : QObject(parent),
      tick_(new QTimer(this)),
      soon_(new QTimer(this)),
      running_(new QFutureWatcher<std::optional<DeviceSnapshot>>(this))
{
    tick_->setInterval(kProbeIntervalMs);
    connect(tick_, &QTimer::timeout, this, &DeviceModel::probe);
    soon_->setSingleShot(true);
    connect(soon_, &QTimer::timeout, this, &DeviceModel::probe);
    connect(running_, &QFutureWatcher<std::optional<DeviceSnapshot>>::finished, this, &DeviceModel::probeDone);
}

// A probe still running holds nothing of the model's (a copy of the link): it
// ends on its own, and what it found goes nowhere. The bridge ends now, not
// when the probe lets go of the link.
DeviceModel::~DeviceModel()
{
    if (bridge_)
        bridge_->close();
}

void DeviceModel::setLink(const DeviceLink& link)
{
    plainLink_ = link;
    link_ = bridge_ ? link.startingBridge(bridge_) : link;
}

void DeviceModel::setBridge(std::shared_ptr<BridgeStarter> starter)
{
    if (bridge_ == starter)
        return;
    // The bridge of a library no longer set goes at once, whoever still holds its starter.
    if (bridge_)
        bridge_->close();
    bridge_ = std::move(starter);
    setLink(plainLink_);
    takeBridgeProblem();
}

bool DeviceModel::takeBridgeProblem()
{
    QString now = bridge_ ? bridge_->problem() : QString();
    if (now == bridgeProblem_)
        return false;
    bridgeProblem_ = std::move(now);
    return true;
}

void DeviceModel::refresh()
{
    ++generation_;
    apply(readDevice(link_));
}

void DeviceModel::apply(DeviceSnapshot snapshot)
{
    const bool was = snapshot_.connected();
    snapshot_ = std::move(snapshot);
    takeBridgeProblem();
    emit changed();
    if (snapshot_.connected() != was)
        emit connectionChanged(snapshot_.connected());
}

DeviceModel::Operation::Operation(DeviceModel& model, Progress* run) : model_(model), outer_(model.run_)
{
    if (++model_.busy_ == 1)
        emit model_.busyChanged(true);
    if (run)
        model_.run_ = run;
}

DeviceModel::Operation::~Operation()
{
    model_.run_ = outer_;
    if (--model_.busy_ == 0)
        emit model_.busyChanged(false);
    model_.refresh();
}

void DeviceModel::setWatching(bool on)
{
    if (watching_ == on)
        return;
    watching_ = on;
    if (on) {
        tick_->start();
        probeSoon();
    } else {
        tick_->stop();
        soon_->stop();
    }
}

void DeviceModel::watchPlugs(const PlugWatch& watch)
{
    if (watch)
        watch(this, [this] { probeSoon(); });
}

bool DeviceModel::mayProbe() const { return watching_ && busy_ == 0 && !running_->isRunning(); }

void DeviceModel::probeSoon()
{
    if (!watching_)
        return;
    const qint64 wait = sinceProbe_.isValid() ? kProbeIntervalMs - sinceProbe_.elapsed() : 0;
    soon_->start(static_cast<int>(std::max<qint64>(0, wait)));
}

void DeviceModel::probe()
{
    if (!mayProbe())
        return;
    if (sinceProbe_.isValid() && sinceProbe_.elapsed() < kProbeIntervalMs - 50) {
        probeSoon();
        return;
    }
    sinceProbe_.start();
    ++probes_;
    probeGeneration_ = generation_;
    const DeviceLink link = link_;
    const bool wasConnected = snapshot_.connected();
    const std::optional<quint32> lastMark = snapshot_.version.changeMark;
    running_->setFuture(QtConcurrent::run(
        [link, wasConnected, lastMark] { return probeDevice(link, wasConnected, lastMark); }));
}

void DeviceModel::probeDone()
{
    const std::optional<DeviceSnapshot> found = running_->result();
    // Stale when the model was read meanwhile or an operation runs: what they read holds.
    if (!found || probeGeneration_ != generation_ || busy_ > 0) {
        // A bridge that could not use the library is told although nothing else changed.
        if (takeBridgeProblem())
            emit changed();
        return;
    }
    ++generation_;
    apply(*found);
}
