// Reading every file of a full device (96 files) through the link, and the
// full backup and restore of it, against copying the same bytes between local
// files (std::filesystem::copy_file, no sync), in the same run; and the same
// backup through pece-bridge and the stand-in device library against it
// through the virtual device.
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

#include "benchdevice.h"
#include "benchutil.h"

#include <atomic>
#include <filesystem>
#include <thread>


namespace {

using Device = BenchDevice;
constexpr int kFiles = kBenchFiles;

Device& device()
{
    static Device d;
    static bool once = (d.start() && (d.fill(), true));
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

// What the bridge costs: a whole-device backup through pece-bridge (a worker
// thread, the library's bracket and a temporary file for each read) against
// the same backup through pece-emu, taken in turns in one run. The two answer
// on runtime folders of their own; the link follows XDG_RUNTIME_DIR.
void BM_BackupThroughBridge(benchmark::State& state)
{
    Device& dev = device();
    if (!dev.ready || dev.names.size() != kFiles) {
        state.SkipWithError("the virtual device did not start or fill");
        return;
    }
    BenchBridge bridge;
    if (!bridge.start(dev.pc.path() + QStringLiteral("/src"), dev.names)) {
        state.SkipWithError("pece-bridge did not start (built without the tests' stand-in library?)");
        return;
    }
    const QByteArray emuRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray bridgeRuntime = bridge.runtime.path().toLocal8Bit();
    const DeviceLink link;
    const RunLog quiet = [](const QString&) {};
    const QString viaEmu = dev.pc.path() + QStringLiteral("/backup-emu");
    const QString viaBridge = dev.pc.path() + QStringLiteral("/backup-bridge");
    double emu = 0, bridged = 0;
    bool allWent = true;
    for (auto _ : state) {
        qputenv("XDG_RUNTIME_DIR", emuRuntime);
        emu += secondsOf([&] { allWent = allWent && backupDevice(link, viaEmu, true, quiet).outcome == RunOutcome::Done; });
        qputenv("XDG_RUNTIME_DIR", bridgeRuntime);
        bridged += secondsOf(
            [&] { allWent = allWent && backupDevice(link, viaBridge, true, quiet).outcome == RunOutcome::Done; });
    }
    qputenv("XDG_RUNTIME_DIR", emuRuntime);
    bridge.stop();
    if (!allWent)
        state.SkipWithError("a file did not go across");
    state.counters["emu_ms"] = 1000 * emu / static_cast<double>(state.iterations());
    state.counters["bridge_ms"] = 1000 * bridged / static_cast<double>(state.iterations());
    state.counters["x_emu"] = bridged / emu;  // goal: at most 1.3
}
BENCHMARK(BM_BackupThroughBridge)->Unit(benchmark::kMillisecond)->Iterations(10);

// What reporting progress costs: a backup whose progress a viewer reads every
// millisecond from another thread, against one that nobody watches.
void BM_ProgressCost(benchmark::State& state)
{
    Device& dev = device();
    if (!dev.ready || dev.names.size() != kFiles) {
        state.SkipWithError("the virtual device did not start or fill");
        return;
    }
    const DeviceLink link;
    const QString folder = dev.pc.path() + QStringLiteral("/watched");
    const RunLog quiet = [](const QString&) {};
    double watched = 0, alone = 0;
    bool allWent = true;
    for (auto _ : state) {
        alone += secondsOf([&] { allWent = allWent && backupDevice(link, folder, true, quiet).outcome == RunOutcome::Done; });
        Progress progress;
        std::atomic<bool> done{false};
        std::thread viewer([&] {
            while (!done) {
                benchmark::DoNotOptimize(progress.state());
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        watched += secondsOf([&] {
            allWent = allWent && backupDevice(link, folder, true, quiet, progress).outcome == RunOutcome::Done;
        });
        done = true;
        viewer.join();
    }
    if (!allWent)
        state.SkipWithError("a file did not go across");
    state.counters["x_progress"] = watched / alone;  // goal: at most 1.03
}
BENCHMARK(BM_ProgressCost)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv)
{
    int result = runBenchmarks(argc, argv);
    device().stop();
    return result;
}
