// Examining an archive of a million entries, as the intake does before it
// unpacks anything: the process's peak memory (getrusage) with the intake's
// entry limit. Goal: any archive stays under 64 MiB at the peak. Runs in a
// process of its own, since the peak is the process's.
#include "intake/appintake.h"
#include "zipwriter.h"

#include <QTemporaryDir>

#include <sys/resource.h>

#include "benchutil.h"

namespace {

double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// The archive, written once for both benchmarks; empty when it could not be.
struct MillionEntries {
    QTemporaryDir dir;
    QString archive;
};

const MillionEntries& millionEntries()
{
    static MillionEntries made = [] {
        MillionEntries m;
        m.archive = m.dir.path() + "/million.zip";
        if (!writeManyEntryZip(m.archive, 1'000'000))
            m.archive.clear();
        return m;
    }();
    return made;
}

void BM_ExamineZipOfAMillionEntries(benchmark::State& state)
{
    const QString& archive = millionEntries().archive;
    if (archive.isEmpty()) {
        state.SkipWithError("cannot write the archive");
        return;
    }
    const QTemporaryDir dir;
    const double before = peakRssMb();
    ArchiveCheck check;
    for (auto _ : state)
        check = checkArchive(archive, ArchiveFormat::Zip, dir.path() + "/base");
    state.counters["peak_rss_mb"] = peakRssMb();
    state.counters["growth_mb"] = peakRssMb() - before;
    state.counters["refused_too_many"] = check.unpack.error == UnpackError::TooManyEntries;
}
BENCHMARK(BM_ExamineZipOfAMillionEntries)->Unit(benchmark::kMillisecond)->Iterations(3);

// For comparison, after the one above: the same archive listed without a limit.
void BM_ListWithoutALimitForComparison(benchmark::State& state)
{
    const QString& archive = millionEntries().archive;
    if (archive.isEmpty()) {
        state.SkipWithError("cannot write the archive");
        return;
    }
    const double before = peakRssMb();
    qsizetype entries = 0;
    for (auto _ : state)
        entries = archives::list(archive, ArchiveFormat::Zip)->entries.size();
    state.counters["peak_rss_mb"] = peakRssMb();
    state.counters["growth_mb"] = peakRssMb() - before;
    state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_ListWithoutALimitForComparison)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
