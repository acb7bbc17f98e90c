// The library scan (reset, favourites, walk) over 10,000 apps in 2,000
// folders, against a floor: a bare walk that lists the same folders and reads
// the same header, title and icon bytes of every executable image.
#include "favorites/favouriteapps.h"
#include "favorites/favouritesstore.h"
#include "library/applibrary.h"
#include "library/applistmodel.h"
#include "library/appreader.h"
#include "library/libraryscan.h"

#include "benchutil.h"
#include "librarygen.h"

namespace {

void BM_LibraryScan(benchmark::State& state)
{
    GeneratedLibrary& lib = generatedLibrary();
    const Settings& settings = lib.settings;
    const FavouritesStore favourites(settings.iniPath);
    const AppReader reader(settings.defaultIconPath);
    AppLibrary apps;
    AppListModel list;
    double scan = 0, floor = 0, floorAll = 0;
    for (auto _ : state) {
        floor += cpuSecondsOf([&] { benchmark::DoNotOptimize(floorWalk(settings.baseDir.toStdString())); });
        floorAll += cpuSecondsOf([&] { benchmark::DoNotOptimize(floorWalk(settings.baseDir.toStdString(), true)); });
        scan += cpuSecondsOf([&] {
            apps.clear();
            list.clear();
            loadFavouriteApps(apps, favourites, reader);
            scanLibrary(apps, list, settings.baseDir, reader);
        });
    }
    state.counters["apps"] = lib.apps;
    state.counters["listed"] = list.rowCount();
    state.counters["x_floor"] = scan / floor;
    state.counters["x_floor_app_files"] = scan / floorAll;
    state.counters["peak_rss_MiB"] = peakRssMiB();
}
BENCHMARK(BM_LibraryScan)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
