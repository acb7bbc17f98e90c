// Start-up over a 10,000-app library, from reading the settings to the shown
// main window with its lists filled, against a floor measured in the same
// run: an empty main window of the same size shown, plus a bare walk that
// lists the folders and reads what a scan must read: every info file and
// list whole, and the header, title and icon bytes of every image
// (x_floor). x_floor_images leaves the info files and lists out of the floor.
#include "ui/app/mainwindow.h"
#include "ui/app/startup.h"
#include "common/ini.h"
#include "common/paths.h"
#include "library/applistmodel.h"
#include "ui/library/applistview.h"

#include "benchutil.h"
#include "librarygen.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QLineEdit>
#include <QPixmapCache>

namespace {

// The program's settings where start-up looks for them, pointing at the library.
void pointSettingsAt(GeneratedLibrary& lib)
{
    const QString config = lib.dir.path() + QStringLiteral("/config");
    QDir().mkpath(config + QStringLiteral("/mokuren"));
    qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
    const QString ini = config + QStringLiteral("/mokuren/MOKUREN.INI");
    QFile::remove(ini);
    QFile::copy(lib.settings.iniPath, ini);
    writeIni(QStringLiteral("MAIN"), QStringLiteral("DIR"), lib.settings.baseDir, ini);
    writeIni(QStringLiteral("PIECE"), QStringLiteral("DIR"), lib.settings.pieceDir, config + QStringLiteral("/PIECEKTZ.INI"));
}

int shownRows(const MainWindow& window) { return window.appList()->apps().rowCount(); }

void showEmptyWindow()
{
    QMainWindow window;
    auto* client = new QWidget(&window);
    client->setFixedSize(524, 404);
    window.setCentralWidget(client);
    window.show();
    QCoreApplication::processEvents();
}

void BM_StartUp(benchmark::State& state)
{
    GeneratedLibrary& lib = generatedLibrary();
    pointSettingsAt(lib);
    const std::string base = lib.settings.baseDir.toStdString();
    // Fonts, styles and the first window's set-up are paid once, outside both.
    showEmptyWindow();
    clearIniCache();
    int rows = 0;
    {
        std::unique_ptr<MainWindow> warm = startUp();
        rows = warm ? shownRows(*warm) : -1;
    }
    double ours = 0, floor = 0, floorImages = 0;
    for (auto _ : state) {
        floor += cpuSecondsOf([&] {
            showEmptyWindow();
            benchmark::DoNotOptimize(floorWalk(base, true));
        });
        floorImages += cpuSecondsOf([&] {
            showEmptyWindow();
            benchmark::DoNotOptimize(floorWalk(base));
        });
        clearIniCache();  // a fresh start reads its settings afresh
        QPixmapCache::clear();  // and has drawn no icons yet
        ours += cpuSecondsOf([&] {
            std::unique_ptr<MainWindow> window = startUp();
            QCoreApplication::processEvents();
            benchmark::DoNotOptimize(window.get());
        });
    }
    state.counters["apps"] = lib.apps;
    state.counters["listed"] = rows;
    state.counters["ours_ms"] = 1000 * ours / static_cast<double>(state.iterations());
    state.counters["floor_ms"] = 1000 * floor / static_cast<double>(state.iterations());
    state.counters["x_floor"] = ours / floor;  // goal: at most 1.25
    state.counters["x_floor_images"] = ours / floorImages;
    state.counters["peak_rss_MiB"] = peakRssMiB();
}
BENCHMARK(BM_StartUp)->Unit(benchmark::kMillisecond)->Iterations(15);

// One keystroke in the search field over the 10,000-app list, to the list
// filtered and repainted (keystroke_ms: the mean, goal at most 16, a frame;
// slowest_ms the slowest of them). first_ms is the first search of a start,
// which folds every title, file name and maker once. The argument is the
// list's order (0 as found, 1 by title).
// The main window over the generated library, shown; null (the run skipped) when it did not start.
std::unique_ptr<MainWindow> shownWindow(benchmark::State& state)
{
    GeneratedLibrary& lib = generatedLibrary();
    pointSettingsAt(lib);
    clearIniCache();
    std::unique_ptr<MainWindow> window = startUp();
    if (!window) {
        state.SkipWithError("the window did not start");
        return nullptr;
    }
    window->show();
    QCoreApplication::processEvents();
    return window;
}

void BM_SearchKeystroke(benchmark::State& state)
{
    std::unique_ptr<MainWindow> window = shownWindow(state);
    if (!window)
        return;
    window->menus().orders[state.range(0)]->trigger();
    QLineEdit* field = window->searchField();
    const auto keystroke = [&](const QString& text) {
        return secondsOf([&] {
            field->setText(text);
            window->appList()->viewport()->repaint();
        });
    };
    const double first = keystroke(QStringLiteral("a"));
    const int shownForA = window->appList()->shownCount();
    keystroke(QString());
    // Typing a word and taking it back, one key at a time.
    const QStringList typed = {QStringLiteral("a"), QStringLiteral("ap"), QStringLiteral("app"), QStringLiteral("app1"),
                               QStringLiteral("app"), QStringLiteral("ap"), QStringLiteral("a"), QString()};
    double total = 0, slowest = 0;
    qint64 keys = 0;
    for (auto _ : state) {
        for (const QString& text : typed) {
            const double seconds = keystroke(text);
            total += seconds;
            slowest = std::max(slowest, seconds);
            ++keys;
        }
    }
    state.counters["apps"] = window->appList()->apps().rowCount();
    state.counters["shown_for_a"] = shownForA;
    state.counters["first_ms"] = 1000 * first;
    state.counters["keystroke_ms"] = 1000 * total / static_cast<double>(keys);  // goal: at most 16
    state.counters["slowest_ms"] = 1000 * slowest;
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(10)->Arg(0)->Arg(1);

// 表示 → 並べ替え over the 10,000-app list, each order chosen in turn to the
// list repainted; the first choice of an order makes what it compares (by
// size: every app's files looked at), later ones reuse it (again_ms).
void BM_ChooseOrder(benchmark::State& state)
{
    std::unique_ptr<MainWindow> window = shownWindow(state);
    if (!window)
        return;
    const QList<QAction*>& orders = window->menus().orders;
    const auto choose = [&](int order) {
        return secondsOf([&] {
            orders[order]->trigger();
            window->appList()->viewport()->repaint();
        });
    };
    const char* names[] = {"found_ms", "title_ms", "name_ms", "size_ms"};
    for (int order : {1, 2, 3, 0})
        state.counters[names[order]] = 1000 * choose(order);
    double again = 0;
    int times = 0;
    for (auto _ : state) {
        for (int order : {1, 2, 3, 0}) {
            again += choose(order);
            ++times;
        }
    }
    state.counters["again_ms"] = 1000 * again / times;
}
BENCHMARK(BM_ChooseOrder)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setUpFonts(app);
    QTemporaryDir runtime;  // no device answers here
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
