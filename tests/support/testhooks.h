#pragma once
// Program-wide settings that tests change, each put back by a guard when the
// test's fixture goes, whatever way the test ended.
#include "device/clock.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// The program runs from this folder (its settings file and shipped files there).
class ProgramFolder {
public:
    explicit ProgramFolder(const QTemporaryDir& folder);
    explicit ProgramFolder(const QString& folder);
    ~ProgramFolder();
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;
};

// The clock the device workflows read.
class InstalledClock {
public:
    explicit InstalledClock(ClockSource* clock) { setClockSource(clock); }
    ~InstalledClock() { setClockSource(nullptr); }
    InstalledClock(const InstalledClock&) = delete;
    InstalledClock& operator=(const InstalledClock&) = delete;
};

// Files this process writes may not grow beyond bytes, as on a full disk
// (RLIMIT_FSIZE, with SIGXFSZ ignored so a write fails instead of killing).
class FileSizeLimit {
public:
    explicit FileSizeLimit(long long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    long long savedSoft_ = -1;
    void (*savedHandler_)(int) = nullptr;
};

// An environment variable set for the guard's life, then put back as it was.
class EnvironmentValue {
public:
    EnvironmentValue(const char* name, const QByteArray& value);
    ~EnvironmentValue();
    EnvironmentValue(const EnvironmentValue&) = delete;
    EnvironmentValue& operator=(const EnvironmentValue&) = delete;

private:
    const char* name_;
    bool wasSet_;
    QByteArray saved_;
};
