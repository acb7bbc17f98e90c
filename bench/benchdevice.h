#pragma once
// A virtual device for the benchmarks: a pece-emu process on a private
// runtime folder, its flash in memory where the machine has a tmpfs, filled
// with 96 files over 128 sectors (both full).
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

inline constexpr int kBenchFiles = 96;
inline constexpr int kBenchSectors = 128;

struct BenchDevice {
    QTemporaryDir runtime{QStringLiteral("/tmp/pece-bench-XXXXXX")};  // a socket's path must stay short
    QTemporaryDir flash;
    QTemporaryDir pc;  // "src/" holds a copy of every file on the device
    QProcess emulator;
    QStringList names;
    qint64 bytes = 0;  // on the device in all
    bool ready = false;

    BenchDevice();
    ~BenchDevice();
    // Starts the device (again) on the same image with these options; whether it answers.
    bool start(const QStringList& options = {});
    void stop();
    // Fills the device with the benchmark's files.
    void fill();
};

// The same device played by pece-bridge over the stand-in device library
// (libtestpece), its folder in memory like the virtual device's flash, on a
// runtime folder of its own so that both answer at once.
struct BenchBridge {
    QTemporaryDir runtime{QStringLiteral("/tmp/pece-bench-XXXXXX")};
    QTemporaryDir device;  // the stand-in library's device folder
    QProcess bridge;
    bool ready = false;

    BenchBridge();
    ~BenchBridge();
    // Starts the bridge with the files of from (the virtual device's "src/"
    // copy) on its device, in this order; whether it said it is ready.
    bool start(const QString& from, const QStringList& names);
    void stop();
};
