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
