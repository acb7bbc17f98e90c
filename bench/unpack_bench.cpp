// The intake's unpacking (examine, find the app file, unpack, move into the
// app folder) of a 4 MiB LZH and a 4 MiB ZIP — many small files and a few
// large ones — against bsdtar unpacking the same archive, in the same run.
#include "common/paths.h"
#include "intake/appintake.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "benchutil.h"

namespace {

// Sizes are picked so the archive lands near 4 MiB: the four 900 KiB noise files (3,600 KiB in
// all) hardly shrink, while the 600 text files of 3 KiB (about 1.8 MiB) pack down small.
constexpr int kSmallFiles = 600;
constexpr int kSmallBytes = 3 * 1024;
constexpr int kLargeFiles = 4;
constexpr int kLargeBytes = 900 * 1024;

// Text-like bytes: they pack about as well as an app's data and readmes do.
QByteArray content(int size, int seed)
{
    static const QByteArray words[] = {"piece ", "game ", "score ", "level ", "0123 ", "sprite ", "\r\n", "data "};
    QByteArray out;
    out.reserve(size);
    // A 32-bit xorshift generator; adding the seed gives each file its own bytes, and the same
    // seed always gives the same bytes.
    quint32 state = 2463534242u + static_cast<quint32>(seed);
    while (out.size() < size) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // In three draws of four (low two bits not zero), a word picked by the low three bits is
        // added; otherwise one raw byte is taken from bits 8 to 15, which keeps the text from
        // packing too well.
        out += (state & 3) ? words[state % 8] : QByteArray(1, static_cast<char>(state >> 8));
    }
    // The last word can run past size, so the result is cut back to exactly size bytes.
    out.truncate(size);
    return out;
}

struct Archives {
    QTemporaryDir dir;
    QString lzh;
    QString zip;
    bool ready = false;
};

// Waits at most 300,000 ms; a program that cannot start, crashes, times out or exits non-zero all
// give false.
bool run(const QString& program, const QStringList& arguments, const QString& folder)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(program, arguments);
    return p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

Archives& archivesToUnpack()
{
    // The static is built once, on first call, and both benchmarks share the same archives.
    static Archives a = [] {
        Archives made;
        const QString src = made.dir.path() + "/src";
        QStringList files;
        auto write = [&](const QString& rel, const QByteArray& bytes) {
            QDir().mkpath(QFileInfo(src + "/" + rel).absolutePath());
            QFile f(src + "/" + rel);
            if (f.open(QIODevice::WriteOnly))
                f.write(bytes);
            files << rel;
        };
        write("app/app.pex", content(20000, 1));
        // i / 50 puts 50 files in each folder, so 600 files fill folders d0 to d11.
        for (int i = 0; i < kSmallFiles; ++i)
            write(QStringLiteral("app/data/d%1/f%2.dat").arg(i / 50).arg(i), content(kSmallBytes, i + 10));
        // The large ones are pictures and sound: they hardly pack at all.
        for (int i = 0; i < kLargeFiles; ++i) {
            QByteArray noise(kLargeBytes, '\0');
            quint32 x = 88172645u + static_cast<quint32>(i);
            for (char& c : noise) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                c = static_cast<char>(x);
            }
            write(QStringLiteral("app/big%1.bin").arg(i), noise);
        }
        made.lzh = made.dir.path() + "/bench.lzh";
        made.zip = made.dir.path() + "/bench.zip";
        // Both tools run inside src so stored paths begin with app/; lha is handed the written
        // file list, while zip recurses app itself.
        made.ready = run("lha", QStringList{"c2o5q", made.lzh} + files, src) &&
                     run("zip", QStringList{"-qr", made.zip, "app"}, src);
        return made;
    }();
    return a;
}

void unpackBoth(benchmark::State& state, const QString& archive, ArchiveFormat format)
{
    Archives& a = archivesToUnpack();
    if (!a.ready) {
        state.SkipWithError("lha or zip could not make the archives");
        return;
    }
    double ours = 0, bsdtar = 0;
    for (auto _ : state) {
        // A fresh folder each round keeps earlier output out of the way; it is removed when the
        // round ends, outside the timed part.
        QTemporaryDir base(a.dir.path() + "/base-XXXXXX");
        ours += secondsOf([&] {
            ArchiveCheck check = checkArchive(archive, format, base.path());
            benchmark::DoNotOptimize(check.unpack.ok());
        });
        QTemporaryDir target(a.dir.path() + "/tar-XXXXXX");
        bsdtar += secondsOf([&] { benchmark::DoNotOptimize(run("bsdtar", {"-xf", archive, "-C", target.path()}, a.dir.path())); });
    }
    state.counters["ours_ms"] = 1000 * ours / static_cast<double>(state.iterations());
    state.counters["bsdtar_ms"] = 1000 * bsdtar / static_cast<double>(state.iterations());
    // Both sums cover the same number of rounds, so their ratio equals the ratio of the means.
    state.counters["x_bsdtar"] = ours / bsdtar;  // goal: at most 1.2
    state.counters["archive_MiB"] = static_cast<double>(QFileInfo(archive).size()) / (1024 * 1024);
}

void BM_UnpackLzh(benchmark::State& state) { unpackBoth(state, archivesToUnpack().lzh, ArchiveFormat::Lzh); }
void BM_UnpackZip(benchmark::State& state) { unpackBoth(state, archivesToUnpack().zip, ArchiveFormat::Zip); }
BENCHMARK(BM_UnpackLzh)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_UnpackZip)->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
