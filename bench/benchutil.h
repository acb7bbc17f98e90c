#pragma once
// What every benchmark program here shares.
#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>

// Seconds that f takes, for figures compared within one run.
template <typename F>
double secondsOf(F f)
{
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
