#include "benchdevice.h"

#include "device/devicelink.h"
#include "device/linkprotocol.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

namespace {

// 32 files of two sectors and 64 of one: the device's files and sectors both full.
int bytesOfFile(int i) { return i % 3 == 0 ? 6000 : 3000; }

// The device's flash is not the PC's disk: its image goes to memory when the
// machine has a tmpfs, so the figures are the program's transfers, not the
// virtual device rewriting its image file on the PC's disk for every change.
QString flashFolderPattern()
{
    // Both checks are needed: a /dev/shm that exists but cannot be written falls back to the
    // system temporary folder.
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    return shm.isDir() && shm.isWritable() ? QStringLiteral("/dev/shm/pece-bench-flash-XXXXXX")
                                           : QDir::tempPath() + QStringLiteral("/pece-bench-flash-XXXXXX");
}

}  // namespace

BenchDevice::BenchDevice() : flash(flashFolderPattern())
{
    // XDG runtime folders are expected to be readable only by their owner (0700).
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Set on this process so both the DeviceLink objects here and the emulator child, which
    // inherits the environment, use the same socket folder.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
}

BenchDevice::~BenchDevice() { stop(); }

bool BenchDevice::start(const QStringList& options)
{
    // The image file stays in flash, so a restart comes back with the files already written.
    stop();
    emulator.start(QStringLiteral(PECE_EMU_PATH), QStringList{QStringLiteral("--image"),
                                                              flash.path() + QStringLiteral("/flash.img"),
                                                              QStringLiteral("--sectors"), QString::number(kBenchSectors)} +
                                                      options);
    // Each round makes a fresh socket, waits up to 200 ms to connect and then sleeps 20 ms. At
    // most 10 s pass before false is returned.
    ready = false;
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && !ready) {
        QLocalSocket probe;
        probe.connectToServer(devlink::socketPath());
        ready = probe.waitForConnected(200);
        if (!ready)
            QThread::msleep(20);
    }
    return ready;
}

void BenchDevice::stop()
{
    if (emulator.state() != QProcess::NotRunning) {
        // Killed rather than terminated; the wait of up to 5 s reaps the process before a restart
        // reuses the image and socket.
        emulator.kill();
        emulator.waitForFinished(5000);
    }
}

void BenchDevice::fill()
{
    const DeviceLink link;
    QDir().mkpath(pc.path() + QStringLiteral("/src"));
    for (int i = 0; i < kBenchFiles; ++i) {
        // Two-digit zero-padded names keep the order sortable, e.g. i = 7 gives "file07.dat".
        QString name = QStringLiteral("file%1.dat").arg(i, 2, 10, QChar(u'0'));
        QFile f(pc.path() + QStringLiteral("/src/") + name);
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray(bytesOfFile(i), static_cast<char>('a' + i % 26)));
        // Closed before the transfer so the written bytes are on disk when the link reads the
        // file.
        f.close();
        // Only files that went across are counted, so callers can compare names.size() with
        // kBenchFiles to detect a partial fill.
        if (link.writeFile(f.fileName()).isDone()) {
            names << name;
            bytes += bytesOfFile(i);
        }
    }
}

BenchBridge::BenchBridge() : device(flashFolderPattern())
{
    // No qputenv here; the runtime folder reaches only the bridge child through its environment,
    // so this process keeps the emulator's socket folder.
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

BenchBridge::~BenchBridge() { stop(); }

bool BenchBridge::start(const QString& from, const QStringList& names)
{
    stop();
    ready = false;
#if defined(PECE_BRIDGE_PATH) && defined(TESTPECE_LIBRARY)
    const QString files = device.path() + QStringLiteral("/files/");
    QDir().mkpath(files);
    for (const QString& name : names) {
        // QFile::copy does not overwrite an existing file, so any earlier copy is removed first.
        QFile::remove(files + name);
        QFile::copy(from + u'/' + name, files + name);
    }
    QFile order(device.path() + QStringLiteral("/order"));
    if (order.open(QIODevice::WriteOnly | QIODevice::Truncate))
        order.write((names.join(u'\n') + u'\n').toUtf8());
    order.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("TESTPECE_DIR"), device.path());
    // TMPDIR points into the device folder too, so the bridge's temporary files land in the same
    // place.
    env.insert(QStringLiteral("TMPDIR"), device.path());
    bridge.setProcessEnvironment(env);
    bridge.start(QStringLiteral(PECE_BRIDGE_PATH), {QStringLiteral("--library"), QStringLiteral(TESTPECE_LIBRARY)});
    QDeadlineTimer deadline(10000);
    // The wait also ends early if the bridge exits.
    while (!deadline.hasExpired() && bridge.state() != QProcess::NotRunning && !ready) {
        bridge.waitForReadyRead(50);
        // Only the output read in this round is checked; anything read in an earlier round is
        // discarded.
        ready = bridge.readAllStandardOutput().startsWith("ready\n");
    }
#else
    // Without both build macros the bridge is never started and ready stays false.
    Q_UNUSED(from);
    Q_UNUSED(names);
#endif
    return ready;
}

void BenchBridge::stop()
{
    if (bridge.state() != QProcess::NotRunning) {
        // Asked to end first; killed only if it is still running after 5 s.
        bridge.terminate();
        if (!bridge.waitForFinished(5000)) {
            bridge.kill();
            bridge.waitForFinished(5000);
        }
    }
}
