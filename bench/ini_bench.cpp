// Reading a large settings file value by value must cost about as little as
// parsing it once: the file is parsed again only when it changes.
#include "common/cp932.h"
#include "common/ini.h"
#include "common/inidocument.h"
#include "common/readscope.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "benchutil.h"

#include <optional>


namespace {

constexpr int kFavourites = 20;
constexpr int kAppsPerFavourite = 50;  // 1,000 favourite entries in all
constexpr int kReads = 2000;

QString favouriteName(int i) { return QStringLiteral("お気に入り%1").arg(i); }

// A settings file as the program writes it, with 1,000 favourite entries.
QString writeSettings(const QTemporaryDir& dir)
{
    QString text = QStringLiteral("[MAIN]\r\nDIR=/home/user/P-ECE/アプリ/\r\n[WINDOW]\r\nFLAGS=0\r\nSHOWCMD=1\r\n");
    text += QStringLiteral("[Favorite]\r\nN=%1\r\n").arg(kFavourites);
    for (int f = 1; f <= kFavourites; ++f)
        text += QStringLiteral("%1=%2\r\n").arg(f).arg(favouriteName(f));
    for (int f = 1; f <= kFavourites; ++f) {
        text += QStringLiteral("[%1]\r\nN=%2\r\n").arg(favouriteName(f)).arg(kAppsPerFavourite);
        for (int a = 1; a <= kAppsPerFavourite; ++a)
            text += QStringLiteral("%1=/home/user/P-ECE/アプリ/ゲーム%2_%3/GAME%3.MKI\r\n").arg(a).arg(f).arg(a);
    }
    QString path = dir.path() + QStringLiteral("/MOKUREN.INI");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(cp932::encode(text));
    return path;
}

// What reading the file afresh costs: open, read, parse.
void parseOnce(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    IniDocument doc = IniDocument::parse(file.readAll());
    benchmark::DoNotOptimize(doc);
}

double secondsOfOneParse(const QString& path)
{
    constexpr int kRounds = 200;
    return cpuSecondsOf([&] {
               for (int i = 0; i < kRounds; ++i)
                   parseOnce(path);
           }) /
           kRounds;
}

void BM_IniParseOnce(benchmark::State& state)
{
    QTemporaryDir dir;
    QString path = writeSettings(dir);
    for (auto _ : state)
        parseOnce(path);
}
BENCHMARK(BM_IniParseOnce)->Unit(benchmark::kMicrosecond);

// 2,000 readIni calls spread over the file, against one parse of it (the
// "x_one_parse" counter; the goal is at most 3).
void BM_Ini2000Reads(benchmark::State& state)
{
    QTemporaryDir dir;
    QString path = writeSettings(dir);
    clearIniCache();
    double parse = secondsOfOneParse(path);
    double total = 0;
    // Names made up front: the figure is the reads' cost alone.
    QStringList sections, keys;
    for (int i = 0; i < kReads; ++i) {
        sections << favouriteName(i % kFavourites + 1);
        keys << QString::number(i % kAppsPerFavourite + 1);
    }
    const QString err = QStringLiteral("Err");
    const bool oneLook = state.range(0) != 0;
    for (auto _ : state) {
        total += cpuSecondsOf([&] {
            // Start-up's reads run under one look at the file, as a scan's do.
            std::optional<ReadScope> scope;
            if (oneLook)
                scope.emplace();
            for (int i = 0; i < kReads; ++i)
                benchmark::DoNotOptimize(readIni(sections[i], keys[i], err, path));
        });
    }
    state.counters["x_one_parse"] = total / static_cast<double>(state.iterations()) / parse;
}
// 0: every read checks the file for changes; 1: one look for all (start-up).
BENCHMARK(BM_Ini2000Reads)->Unit(benchmark::kMicrosecond)->ArgName("one_look")->Arg(0)->Arg(1);

}  // namespace

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
