// Start-up's favourites work (the tree's names and every favourite's apps
// loaded, under one look at the settings file, and the plan for moving
// entries from another machine when some name nothing here) for a hostile
// 40-byte settings file — 32,767 favourites that all read "Err", and an "Err"
// favourite of 32,767 entries — against a normal file with 1,000 favourite entries.
#include "common/ini.h"
#include "common/paths.h"
#include "common/readscope.h"
#include "common/replacefile.h"
#include "favorites/carryover.h"
#include "favorites/favouriteapps.h"
#include "favorites/favouritesstore.h"
#include "library/applibrary.h"
#include "library/appreader.h"
#include "library/libraryscan.h"
#include "pexwriter.h"

#include <QFile>
#include <QTemporaryDir>

#include "benchutil.h"

namespace {

constexpr int kFavourites = 10;
constexpr int kAppsPerFavourite = 100;

struct Files {
    QTemporaryDir dir;
    QString hostile;
    QString normal;
    QString baseDir;
};

Files& files()
{
    static Files f = [] {
        Files made;
        const QString root = withTrailingSeparator(made.dir.path());
        made.baseDir = root + "apps/";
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

// What start-up does with the favourites: entries that name nothing here
// have the window plan their move from another machine.
qsizetype loadFavourites(const QString& settingsFile, const QString& baseDir)
{
    ReadScope scope;
    const FavouritesStore favourites(settingsFile);
    const AppReader reader(QString{});
    AppLibrary library;
    qsizetype names = favourites.names().size();
    qsizetype planned = 0;
    if (loadFavouriteApps(library, favourites, reader) > 0) {
        const CarryOver plan = planCarryOver(favourites, baseDir);
        planned = plan.found.size() + plan.notFound.size();
    }
    return names + library.size() + planned;
}

void BM_FavouritesAtStartUp(benchmark::State& state)
{
    Files& f = files();
    double hostile = 0, normal = 0;
    for (auto _ : state) {
        clearIniCache();
        hostile += cpuSecondsOf([&] { benchmark::DoNotOptimize(loadFavourites(f.hostile, f.baseDir)); });
        clearIniCache();
        normal += cpuSecondsOf([&] { benchmark::DoNotOptimize(loadFavourites(f.normal, f.baseDir)); });
    }
    state.counters["hostile_ms"] = 1000 * hostile / static_cast<double>(state.iterations());
    state.counters["normal_ms"] = 1000 * normal / static_cast<double>(state.iterations());
    state.counters["x_normal"] = hostile / normal;  // goal: at most 2
}
BENCHMARK(BM_FavouritesAtStartUp)->Unit(benchmark::kMillisecond)->Iterations(10);

// Moving the one entry found from a hostile settings file: a favourite
// listed 32,767 times over (every missing name reads "Err"), an "Err"
// favourite of 32,767 entries, and the favourite whose entry moves. The
// plan and its one write, against the plain start-up of the normal file.
void BM_CarryOverFromAHostileFile(benchmark::State& state)
{
    Files& f = files();
    const QString file = withTrailingSeparator(f.dir.path()) + "CARRIED.INI";
    const QByteArray text = "[Favorite]\r\nN=32767\r\n1=Games\r\n[Games]\r\nN=1\r\n1=C:\\apps\\f0\\APP0.PEX\r\n"
                            "[Err]\r\nN=32767\r\n";
    double move = 0, normal = 0;
    for (auto _ : state) {
        writeFile(file, text);
        clearIniCache();
        move += cpuSecondsOf([&] {
            FavouritesStore favourites(file);
            const CarryOver plan = planCarryOver(favourites, f.baseDir);
            if (plan.found.size() != 1 || !applyCarryOver(favourites, plan))
                state.SkipWithError("the entry did not move");
        });
        clearIniCache();
        normal += cpuSecondsOf([&] { benchmark::DoNotOptimize(loadFavourites(f.normal, f.baseDir)); });
    }
    state.counters["move_ms"] = 1000 * move / static_cast<double>(state.iterations());
    state.counters["x_normal"] = move / normal;
}
BENCHMARK(BM_CarryOverFromAHostileFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// A settings file of 10,000 favourite entries, as start-up left it parsed.
struct BigSettings {
    QTemporaryDir dir;
    QString file;
};

BigSettings& bigSettings()
{
    static BigSettings s = [] {
        BigSettings made;
        made.file = withTrailingSeparator(made.dir.path()) + "MOKUREN.INI";
        QByteArray text = "[Favorite]\r\nN=2\r\n1=Games\r\n2=Tools\r\n[Games]\r\nN=10000\r\n";
        for (int i = 1; i <= 10000; ++i)
            text += QByteArray::number(i) + "=/home/user/pece/apps/game" + QByteArray::number(i) + "/GAME.MKI\r\n";
        text += "[WINDOW]\r\nFLAGS=0\r\nSHOWCMD=1\r\nMINPX=-1\r\nMINPY=-1\r\nMAXPX=-1\r\nMAXPY=-1\r\n"
                "NPL=100\r\nNPT=100\r\nNPR=624\r\nNPB=522\r\n";
        writeFile(made.file, text);
        return made;
    }();
    return s;
}

// Closing the window: the ten placement keys as one change, against one plain
// write of the same file. Goal: at most 2 times the plain write.
void BM_CloseWith10000FavouriteEntries(benchmark::State& state)
{
    BigSettings& s = bigSettings();
    clearIniCache();
    readIni("Favorite", "N", "", s.file);  // parsed at start-up
    QFile original(s.file);
    original.open(QIODevice::ReadOnly);
    const QByteArray bytes = original.readAll();
    double close = 0, plain = 0;
    int round = 0;
    for (auto _ : state) {
        const QString n = QString::number(100 + (++round % 2));  // a changed placement each time
        close += secondsOf([&] {
            IniEdit edit(s.file);
            for (const char* key : {"FLAGS", "SHOWCMD", "MINPX", "MINPY", "MAXPX", "MAXPY", "NPL", "NPT", "NPR", "NPB"})
                edit.set("WINDOW", key, n);
            benchmark::DoNotOptimize(edit.commit());
        });
        plain += secondsOf([&] { benchmark::DoNotOptimize(replaceFile(s.file + ".plain", bytes)); });
    }
    state.counters["close_ms"] = 1000 * close / static_cast<double>(state.iterations());
    state.counters["one_write_ms"] = 1000 * plain / static_cast<double>(state.iterations());
    state.counters["x_one_write"] = close / plain;  // goal: at most 2
}
BENCHMARK(BM_CloseWith10000FavouriteEntries)->Unit(benchmark::kMillisecond)->Iterations(20);

// Renaming the favourite of 10,000 entries: one change, one write.
void BM_RenameFavouriteOf10000Entries(benchmark::State& state)
{
    BigSettings& s = bigSettings();
    FavouritesStore store(s.file);
    bool flip = false;
    for (auto _ : state) {
        const QString from = flip ? "Spiele" : "Games";
        const QString to = flip ? "Games" : "Spiele";
        flip = !flip;
        benchmark::DoNotOptimize(store.rename(from, to));
    }
}
BENCHMARK(BM_RenameFavouriteOf10000Entries)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
