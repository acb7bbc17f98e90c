#pragma once
// The stand-in device library's device for a test whose program starts
// pece-bridge by itself: a private runtime folder (where the bridge listens),
// TESTPECE_DIR pointing at a device folder of its own, and pece-bridge beside
// the program (the test's program folder), where the program looks for it.
#include "support/bridgeprocess.h"
#include "support/testhooks.h"

#include <QStringList>

#include <memory>

class LibraryDevice {
public:
    LibraryDevice();
    ~LibraryDevice();
    LibraryDevice(const LibraryDevice&) = delete;
    LibraryDevice& operator=(const LibraryDevice&) = delete;

    // The stand-in library, and one that lacks some of its functions.
    static QString library();
    static QString partialLibrary();
    // Puts pece-bridge beside the program as it stands now (after the test's
    // ProgramFolder took effect); true when it is there.
    static bool placeBridge();

    // The device's files in its order.
    QStringList fileNames() const;
    QByteArray content(const QString& name) const;
    // Replaces the switches: one a line (none: a plain device).
    void setSwitches(const QStringList& lines) const { folders_.setSwitches(lines); }
    // The library's calls, each line without its process and thread.
    QStringList calls() const { return folders_.calls(); }
    // What breaks the bracket rule in the calls so far; empty when none.
    QString bracketProblem() const { return ::bracketProblem(calls()); }
    QString folder() const { return folders_.deviceFolder(); }
    // The last program image started, and the clock last set.
    QByteArray started() const;
    QString clock() const;

private:
    BridgeProcess folders_;  // never started: its folders and its runtime folder
    std::unique_ptr<EnvironmentValue> deviceDir_;
};

// Processes that are this process's children and run pece-bridge (a zombie counts).
int bridgeChildren();
