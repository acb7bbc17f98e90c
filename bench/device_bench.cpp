// Reading every file of a full device (96 files) through the link, and the
// full backup and restore of it, against copying the same bytes between local
// files (std::filesystem::copy_file, no sync), in the same run.
#include "backup/backuprun.h"
#include "device/devicelink.h"
#include "device/linkprotocol.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include "benchutil.h"

#include <filesystem>


namespace {

constexpr int kFiles = 96;
constexpr int kSectors = 128;
// 32 files of two sectors and 64 of one: the device's files and sectors both full.
int bytesOfFile(int i) { return i % 3 == 0 ? 6000 : 3000; }

// The device's flash is not the PC's disk: its image goes to memory when the
// machine has a tmpfs, so the figures are the program's transfers, not the
// virtual device rewriting its image file on the PC's disk for every change.
QString flashFolderPattern()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    return shm.isDir() && shm.isWritable() ? QStringLiteral("/dev/shm/pece-bench-flash-XXXXXX")
                                           : QDir::tempPath() + QStringLiteral("/pece-bench-flash-XXXXXX");
}

struct Device {
    QTemporaryDir runtime{QStringLiteral("/tmp/pece-bench-XXXXXX")};  // a socket's path must stay short
    QTemporaryDir flash{flashFolderPattern()};
    QTemporaryDir pc;
    QProcess emulator;
    QStringList names;
    bool ready = false;
};

void setUp(Device& dev)
{
    {
        QFile::setPermissions(dev.runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", dev.runtime.path().toLocal8Bit());
        dev.emulator.start(QStringLiteral(PECE_EMU_PATH),
                           {QStringLiteral("--image"), dev.flash.path() + QStringLiteral("/flash.img"),
                            QStringLiteral("--sectors"), QString::number(kSectors)});
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired() && !dev.ready) {
            QLocalSocket probe;
            probe.connectToServer(devlink::socketPath());
            dev.ready = probe.waitForConnected(200);
            if (!dev.ready)
                QThread::msleep(20);
        }
        const DeviceLink link;
        QDir().mkpath(dev.pc.path() + QStringLiteral("/src"));
        for (int i = 0; i < kFiles; ++i) {
            QString name = QStringLiteral("file%1.dat").arg(i, 2, 10, QChar(u'0'));
            QFile f(dev.pc.path() + QStringLiteral("/src/") + name);
            if (f.open(QIODevice::WriteOnly))
                f.write(QByteArray(bytesOfFile(i), static_cast<char>('a' + i % 26)));
            f.close();
            if (link.writeFile(f.fileName()).isDone())
                dev.names << name;
        }
    }
}

Device& device()
{
    static Device d;
    static bool once = (setUp(d), true);
    Q_UNUSED(once);
    return d;
}

void BM_ReadWholeDevice(benchmark::State& state)
{
    Device& dev = device();
    if (!dev.ready || dev.names.size() != kFiles) {
        state.SkipWithError("the virtual device did not start or fill");
        return;
    }
    const QString viaLink = dev.pc.path() + QStringLiteral("/link");
    const QString local = dev.pc.path() + QStringLiteral("/local");
    QDir().mkpath(viaLink);
    QDir().mkpath(local);
    double link = 0, copy = 0;
    const DeviceLink device;
    for (auto _ : state) {
        link += secondsOf([&] {
            for (const QString& name : dev.names)
                benchmark::DoNotOptimize(device.readFile(name, viaLink));
        });
        copy += secondsOf([&] {
            for (const QString& name : dev.names) {
                QFile::remove(local + u'/' + name);
                benchmark::DoNotOptimize(QFile::copy(dev.pc.path() + QStringLiteral("/src/") + name, local + u'/' + name));
            }
        });
    }
    state.counters["files"] = static_cast<double>(dev.names.size());
    state.counters["x_local_copy"] = link / copy;
}
BENCHMARK(BM_ReadWholeDevice)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

// Copies the device's files between two local folders, as a baseline.
double localCopySeconds(const Device& dev, const QString& from, const QString& to)
{
    return secondsOf([&] {
        for (const QString& name : dev.names) {
            std::error_code error;
            std::filesystem::copy_file((from + u'/' + name).toStdString(), (to + u'/' + name).toStdString(),
                                       std::filesystem::copy_options::overwrite_existing, error);
        }
    });
}

void BM_BackupAndRestoreWholeDevice(benchmark::State& state)
{
    Device& dev = device();
    if (!dev.ready || dev.names.size() != kFiles) {
        state.SkipWithError("the virtual device did not start or fill");
        return;
    }
    const DeviceLink link;
    const QString folder = dev.pc.path() + QStringLiteral("/backup");
    const QString local = dev.pc.path() + QStringLiteral("/local-copy");
    QDir().mkpath(local);
    const RunLog quiet = [](const QString&) {};
    double backup = 0, restore = 0, copy = 0;
    bool allWent = true;
    for (auto _ : state) {
        backup += secondsOf([&] { allWent = allWent && backupDevice(link, folder, true, quiet).outcome == RunOutcome::Done; });
        restore += secondsOf([&] { allWent = allWent && restoreDevice(link, folder, false, false, quiet).outcome == RunOutcome::Done; });
        copy += localCopySeconds(dev, dev.pc.path() + QStringLiteral("/src"), local);
    }
    if (!allWent)
        state.SkipWithError("a file did not go across");
    state.counters["backup_ms"] = 1000 * backup / static_cast<double>(state.iterations());
    state.counters["restore_ms"] = 1000 * restore / static_cast<double>(state.iterations());
    state.counters["local_ms"] = 1000 * copy / static_cast<double>(state.iterations());
    state.counters["x_local_backup"] = backup / copy;    // goal: at most 5
    state.counters["x_local_restore"] = restore / copy;  // goal: at most 5
}
BENCHMARK(BM_BackupAndRestoreWholeDevice)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv)
{
    int result = runBenchmarks(argc, argv);
    device().emulator.kill();
    device().emulator.waitForFinished(5000);
    return result;
}
