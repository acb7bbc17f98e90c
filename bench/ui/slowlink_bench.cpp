// A full device over a slow link (pece-emu --rate 100000): how long a backup
// takes against what the link's rate allows (x_budget: at most 1 is within
// 1.1 x bytes / rate + 0.5 s), and the longest the window's event loop waits
// meanwhile while the backup runs under the progress view (longest_stall_ms,
// goal at most 50), measured by a timer in the window's thread.
#include "backup/backuprun.h"
#include "device/devicelink.h"
#include "ui/common/progressview.h"

#include "benchdevice.h"
#include "benchutil.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {

constexpr int kRate = 100000;

BenchDevice& device()
{
    static BenchDevice d;
    static bool once = (d.start() && (d.fill(), d.start({QStringLiteral("--rate"), QString::number(kRate)})));
    Q_UNUSED(once);
    return d;
}

void BM_BackupOverASlowLink(benchmark::State& state)
{
    BenchDevice& dev = device();
    if (!dev.ready || dev.names.size() != kBenchFiles) {
        state.SkipWithError("the virtual device did not start or fill");
        return;
    }
    QWidget window;
    window.resize(524, 404);
    window.show();
    const DeviceLink link;
    const QString folder = dev.pc.path() + QStringLiteral("/backup");
    double seconds = 0;
    qint64 longest = 0;
    bool allWent = true;
    for (auto _ : state) {
        QElapsedTimer sinceTick;
        QTimer tick;
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, &window, [&] {
            longest = std::max(longest, sinceTick.restart());
        });
        Progress progress;
        seconds += secondsOf([&] {
            sinceTick.start();
            tick.start();
            runWithProgress(&window, QStringLiteral("バックアップしています"), progress, [&] {
                allWent = allWent && backupDevice(link, folder, true, [](const QString&) {}, progress).outcome ==
                                         RunOutcome::Done;
            });
            tick.stop();
        });
    }
    if (!allWent)
        state.SkipWithError("a file did not go across");
    const double perRun = seconds / static_cast<double>(state.iterations());
    const double budget = 1.1 * static_cast<double>(dev.bytes) / kRate + 0.5;
    state.counters["bytes"] = static_cast<double>(dev.bytes);
    state.counters["backup_s"] = perRun;
    state.counters["budget_s"] = budget;
    state.counters["x_budget"] = perRun / budget;                   // goal: at most 1
    state.counters["longest_stall_ms"] = static_cast<double>(longest);  // goal: at most 50
}
BENCHMARK(BM_BackupOverASlowLink)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    device().stop();
    return 0;
}
