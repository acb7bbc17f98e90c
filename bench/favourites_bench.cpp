// Start-up's favourites work (the tree's names and every favourite's apps
// loaded, under one look at the settings file) for a hostile 40-byte settings
// file — 32,767 favourites that all read "Err", and an "Err" favourite of
// 32,767 entries — against a normal file with 1,000 favourite entries.
#include "common/ini.h"
#include "common/paths.h"
#include "common/readscope.h"
#include "favorites/favouritesstore.h"
#include "library/applibrary.h"
#include "library/appreader.h"
#include "library/libraryscan.h"
#include "pexwriter.h"

#include <QTemporaryDir>

#include "benchutil.h"

namespace {

constexpr int kFavourites = 10;
constexpr int kAppsPerFavourite = 100;

struct Files {
    QTemporaryDir dir;
    QString hostile;
    QString normal;
};

Files& files()
{
    static Files f = [] {
        Files made;
        const QString root = withTrailingSeparator(made.dir.path());
        made.hostile = root + "HOSTILE.INI";
        writeFile(made.hostile, "[Favorite]\r\nN=32767\r\n[Err]\r\nN=32767\r\n");
        made.normal = root + "MOKUREN.INI";
        FavouritesStore store(made.normal);
        QStringList names;
        for (int f = 0; f < kFavourites; ++f) {
            names << QStringLiteral("お気に入り%1").arg(f);
            for (int a = 0; a < kAppsPerFavourite; ++a) {
                const QString app = root + QStringLiteral("apps/f%1/APP%2.PEX").arg(f).arg(a);
                writeFile(app, makePex(QStringLiteral("ゲーム%1").arg(a), makeIconBlock([a](int x, int y) { return (x + y + a) % 4; })));
                store.addApp(names.back(), app);
            }
        }
        store.setNames(names);
        return made;
    }();
    return f;
}

// What start-up does with the favourites.
qsizetype loadFavourites(const QString& settingsFile)
{
    ReadScope scope;
    const FavouritesStore favourites(settingsFile);
    const AppReader reader(QString{});
    AppLibrary library;
    qsizetype names = favourites.names().size();
    loadFavouriteApps(library, favourites, reader);
    return names + library.size();
}

void BM_FavouritesAtStartUp(benchmark::State& state)
{
    Files& f = files();
    double hostile = 0, normal = 0;
    for (auto _ : state) {
        clearIniCache();
        hostile += cpuSecondsOf([&] { benchmark::DoNotOptimize(loadFavourites(f.hostile)); });
        clearIniCache();
        normal += cpuSecondsOf([&] { benchmark::DoNotOptimize(loadFavourites(f.normal)); });
    }
    state.counters["hostile_ms"] = 1000 * hostile / static_cast<double>(state.iterations());
    state.counters["normal_ms"] = 1000 * normal / static_cast<double>(state.iterations());
    state.counters["x_normal"] = hostile / normal;  // goal: at most 2
}
BENCHMARK(BM_FavouritesAtStartUp)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
