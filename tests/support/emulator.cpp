/*
 * Runs the virtual device as a child process and lets a test read its image or reach it directly.
 * The constructor repoints XDG_RUNTIME_DIR for the whole test process at a private folder, so the
 * emulator and every session opened here meet on one link. The destructor kills the emulator
 * before it restores the saved value.
 */
#include "support/emulator.h"

#include "device/linkprotocol.h"
#include "device/localsession.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>
#include <QThread>

#include <csignal>

EmulatorProcess::EmulatorProcess() : savedRuntime_(qgetenv("XDG_RUNTIME_DIR"))
{
    // Owner-only access, as the XDG base directory rules ask of a runtime folder.
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", dir_.path().toLocal8Bit());
}

EmulatorProcess::~EmulatorProcess()
{
    kill();
    qputenv("XDG_RUNTIME_DIR", savedRuntime_);
}

bool EmulatorProcess::start(const QStringList& options)
{
    process_.setProgram(QStringLiteral(PECE_EMU_PATH));
    process_.setArguments(QStringList{QStringLiteral("--image"), imagePath()} + options);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start();
    if (!process_.waitForStarted(5000))
        return false;
    // Ready when the link answers a connection.
    QDeadlineTimer deadline(10000);
    // Polls for up to 10 s, with each probe waiting at most 200 ms, and gives up early once the
    // emulator has exited.
    while (!deadline.hasExpired()) {
        QLocalSocket probe;
        probe.connectToServer(devlink::socketPath());
        if (probe.waitForConnected(200))
            return true;
        if (process_.state() == QProcess::NotRunning)
            return false;
        QThread::msleep(20);
    }
    return false;
}

void EmulatorProcess::killNow()
{
    // processId is 0 once nothing runs; a raw signal needs no QProcess call, so any thread may
    // send it.
    if (qint64 pid = process_.processId())
        ::kill(static_cast<pid_t>(pid), SIGKILL);
}

void EmulatorProcess::kill()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

std::optional<FlashImage> EmulatorProcess::image() const { return FlashImage::load(imagePath(), nullptr); }

QStringList EmulatorProcess::fileNames() const
{
    QStringList names;
    if (auto state = image())
        for (const FlashFile& f : state->files)
            names << QString::fromLatin1(f.name);
    return names;
}

QString EmulatorProcess::run(const QString& command) const
{
    QProcess p;
    p.start(QStringLiteral(PECE_EMU_PATH), {command, QStringLiteral("--image"), imagePath()});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

int rawRequest(const std::function<int(DeviceSession&)>& request)
{
    LocalSocketSession session;
    // A session that fails to open returns its code without running request.
    if (const int opened = session.open(); opened != 0)
        return opened;
    const int result = request(session);
    session.close();
    return result;
}

int putRaw(const QByteArray& name, const QByteArray& content)
{
    return rawRequest([&](DeviceSession& session) { return session.write(name, content); });
}
