#include "device/bridgestarter.h"

#include "common/paths.h"
#include "device/linkprotocol.h"
#include "device/localsession.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

namespace {

// The bridge's words on stderr for a library it cannot use:
// "pece-bridge: FILE: REASON; give --library ...". The advice is for its own
// command line, not for whoever started it.
std::optional<QString> libraryReason(const QString& errors, const QString& library)
{
    const QString prefix = QStringLiteral("pece-bridge: ") + library + QStringLiteral(": ");
    for (const QString& line : errors.split(u'\n'))
        if (line.startsWith(prefix)) {
            QString reason = line.mid(prefix.size()).trimmed();
            if (const qsizetype advice = reason.indexOf(QStringLiteral("; give --library")); advice > 0)
                reason.truncate(advice);
            return reason;
        }
    return std::nullopt;
}

QString lastLine(const QByteArray& errors)
{
    const QStringList lines = QString::fromLocal8Bit(errors).trimmed().split(u'\n');
    QString line = lines.isEmpty() ? QString() : lines.last().trimmed();
    if (line.startsWith(QStringLiteral("pece-bridge: ")))
        line = line.mid(13);
    return line;
}

// A session that asks for a bridge when no device answers, and tries once more.
class BridgedSession final : public DeviceSession {
public:
    BridgedSession(std::unique_ptr<DeviceSession> inner, std::shared_ptr<BridgeStarter> starter, int replyTimeoutMs)
        : inner_(std::move(inner)), starter_(std::move(starter)), replyTimeoutMs_(replyTimeoutMs)
    {
    }
    int open() override
    {
        const int opened = inner_->open();
        if (opened != devlink::kNoDevice || !starter_->start(replyTimeoutMs_, stopped_))
            return opened;
        return inner_->open();
    }
    void close() override { inner_->close(); }
    void setStopCheck(std::function<bool()> stopped) override
    {
        stopped_ = stopped;
        inner_->setStopCheck(std::move(stopped));
    }
    void setTrafficWatch(std::function<void(const Traffic&)> heard) override { inner_->setTrafficWatch(std::move(heard)); }
    // A request that loses the link or gets no answer may have met a bridge on
    // its way out. Not the version's "no device": a bridge that runs well says
    // so for a device that is not plugged in.
    int version(VersionRecord& record) override { return inner_->version(record); }
    int listing(QByteArray& text, int length) override { return settled(inner_->listing(text, length)); }
    int read(const QByteArray& name, QByteArray& content, qint64 expectedBytes) override
    {
        return settled(inner_->read(name, content, expectedBytes));
    }
    int write(const QByteArray& name, const QByteArray& content) override { return settled(inner_->write(name, content)); }
    int remove(const QByteArray& name) override { return settled(inner_->remove(name)); }
    int start(const QByteArray& image) override { return settled(inner_->start(image)); }
    int setClock(int year, int month, int day, int hour, int minute, int second) override
    {
        return settled(inner_->setClock(year, month, day, hour, minute, second));
    }

private:
    int settled(int result)
    {
        if (result == devlink::kConnectionLost || result == devlink::kTimeout)
            starter_->settle();
        return result;
    }

    std::unique_ptr<DeviceSession> inner_;
    std::shared_ptr<BridgeStarter> starter_;
    int replyTimeoutMs_;
    std::function<bool()> stopped_;
};

}  // namespace

QString bridgeProgram()
{
#ifdef _WIN32
    return withTrailingSeparator(executableDir()) + QStringLiteral("pece-bridge.exe");
#else
    return withTrailingSeparator(executableDir()) + QStringLiteral("pece-bridge");
#endif
}

BridgeStarter::BridgeStarter(QString library, QString program)
    : library_(std::move(library)), program_(program.isEmpty() ? bridgeProgram() : std::move(program))
{
}

BridgeStarter::~BridgeStarter() { close(); }

BridgeStarter::Stamp BridgeStarter::stampOfLibrary() const
{
    const QFileInfo file(library_);
    if (!file.exists())
        return {};
    return {true, file.size(), file.lastModified()};
}

void BridgeStarter::setProblem(const QString& problem)
{
    const std::lock_guard lock(state_);
    problem_ = problem;
}

bool BridgeStarter::start(int replyTimeoutMs, const std::function<bool()>& stopped)
{
    const std::lock_guard lock(starting_);
    if (closed_)
        return false;
    // One of ours that runs but did not answer is of no use: it is ending after
    // a library call that hung, or its place was taken from it.
    if (bridge_.running())
        bridge_.end();
    {
        const std::lock_guard state(state_);
        running_ = 0;
    }
    const Stamp stamp = stampOfLibrary();
    if (refused_ && *refused_ == stamp)
        return false;
    refused_.reset();

    // A library call is given less than the session waits, so that the
    // bridge's "no answer" reaches the session before it gives up by itself.
    const int callTimeoutMs = std::max(100, replyTimeoutMs * 2 / 3);
    QString why;
    if (!bridge_.start(program_,
                       {QStringLiteral("--library"), library_, QStringLiteral("--reply-timeout"),
                        QString::number(callTimeoutMs)},
                       &why)) {
        setProblem(QStringLiteral("%1 を起動できません（%2）。MOKUREN を入れ直して下さい").arg(program_, why));
        return false;
    }
    {
        const std::lock_guard state(state_);
        ++starts_;
    }
    switch (bridge_.waitForLine("ready", kReadyTimeoutMs, stopped)) {
    case ChildProcess::Wait::Line: {
        const std::lock_guard state(state_);
        running_ = bridge_.processId();
        problem_.clear();
        return true;
    }
    case ChildProcess::Wait::Ended:
        bridge_.end();
        if (bridge_.exitStatus() == 2) {
            const QString errors = QString::fromLocal8Bit(bridge_.errorOutput());
            if (const std::optional<QString> reason = libraryReason(errors, library_)) {
                // The same file will fail the same way: not started again until it changes.
                refused_ = stamp;
                setProblem(*reason);
                return false;
            }
        }
        // Something else kept it from listening (another device answers
        // there now): nothing to hold against the library.
        setProblem(QString());
        return bridge_.exitStatus() == 2;
    case ChildProcess::Wait::TimedOut:
        bridge_.end();
        setProblem(QStringLiteral("pece-bridge が %1 秒たっても準備できませんでした（%2）")
                       .arg(kReadyTimeoutMs / 1000)
                       .arg(lastLine(bridge_.errorOutput())));
        return false;
    case ChildProcess::Wait::Stopped:
        bridge_.end();
        return false;
    }
    return false;
}

void BridgeStarter::settle(int ms)
{
    const std::lock_guard lock(starting_);
    QElapsedTimer clock;
    clock.start();
    while (bridge_.running() && clock.elapsed() < ms)
        QThread::msleep(10);
}

void BridgeStarter::close()
{
    const std::lock_guard lock(starting_);
    closed_ = true;
    bridge_.end();
    const std::lock_guard state(state_);
    running_ = 0;
}

QString BridgeStarter::problem() const
{
    const std::lock_guard state(state_);
    return problem_;
}

long long BridgeStarter::bridgeProcess() const
{
    const std::lock_guard state(state_);
    return running_;
}

int BridgeStarter::starts() const
{
    const std::lock_guard state(state_);
    return starts_;
}

DeviceSessionFactory bridgedSessions(std::shared_ptr<BridgeStarter> starter, DeviceSessionFactory sessions)
{
    if (!sessions)
        sessions = localSocketSessions();
    return [starter = std::move(starter), sessions = std::move(sessions)](int replyTimeoutMs) {
        return std::make_unique<BridgedSession>(sessions(replyTimeoutMs), starter, replyTimeoutMs);
    };
}
