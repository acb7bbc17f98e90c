#pragma once
// What every benchmark program here shares.
#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

// Seconds that f takes, for figures compared within one run.
template <typename F>
double secondsOf(F f)
{
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Processor seconds (user and system) this process spends in f: steadier than
// wall time on a shared machine, for work that stays inside the process.
template <typename F>
double cpuSecondsOf(F f)
{
    auto now = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
    };
    double start = now();
    f();
    return now() - start;
}

// Runs the registered benchmarks inside a Qt application.
inline int runBenchmarks(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
