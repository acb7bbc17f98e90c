#pragma once
// A real pece-emu process on a private runtime folder, for the tests that talk
// to a device.
#include "flashimage.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <optional>

class DeviceSession;

class EmulatorProcess {
public:
    // Points this process's device link at a fresh private folder.
    EmulatorProcess();
    ~EmulatorProcess();

    // Starts the device with extra options; true once it answers.
    bool start(const QStringList& options = {});
    void kill();
    // Kills the device from any thread, as pulling the cable would; kill() reaps it.
    void killNow();
    // The device's state as its image file holds it.
    std::optional<FlashImage> image() const;
    // The names of the device's files, in the device's order.
    QStringList fileNames() const;
    QString imagePath() const { return dir_.path() + QStringLiteral("/flash.img"); }
    // Runs "pece-emu <command>" on the image and gives its output.
    QString run(const QString& command) const;

private:
    // Under /tmp whatever TMPDIR says: a socket's path must stay short.
    QTemporaryDir dir_{QStringLiteral("/tmp/pece-test-XXXXXX")};
    QByteArray savedRuntime_;
    QProcess process_;
};

// One session straight to the running virtual device, past every check of the
// program (a name in upper case, a clock set at once); the session's result.
int rawRequest(const std::function<int(DeviceSession&)>& request);
// A file put on the device under exactly this name.
int putRaw(const QByteArray& name, const QByteArray& content);
