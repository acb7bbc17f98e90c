#pragma once
// The device workflows that take an app from the library: sending its file
// set and removing it again. They join the library and the device, so they
// live above both; everything else the device does is in device/deviceops.
#include "common/progress.h"
#include "device/deviceops.h"
#include "device/devicesnapshot.h"
#include "device/sendcheck.h"

#include <QString>
#include <QStringList>

struct AppRecord;

struct SendAppOutcome {
    DeviceSnapshot device;  // the device as read before the send: a listing that failed stopped it
    SendCheck check;        // the app against the device as read now: BIOS, files, room
    TransferOutcome transfer;
    // A send stopped by the user takes back the files it added, and the one it
    // was sending when that was not on the device before: no half app stays
    // on the device. Those it had replaced (or may have) stay, named here.
    QStringList takenBack;      // device names removed again, or found not there
    QStringList replaced;       // device names the send had already replaced
    QStringList notTakenBack;   // added, but the device would not remove them again
    // The device answered but its files could not be listed.
    bool listingFailed() const { return device.connected() && !device.listed(); }
    bool sent() const { return !listingFailed() && check.canSend && transfer.complete(); }
};
// Reads the device afresh, checks the app against it and sends its file set,
// each file as found on disk (letter case aside); files outside baseDir (or
// the app's folder) count as missing. The device and the app's file set are
// each read once.
SendAppOutcome sendApp(const DeviceLink& link, const AppRecord& app, const QString& baseDir,
                       const FileProgress& heard = {}, Progress& progress = unwatched());

// Removes the app's file set from the device, each file by the name it was sent under.
TransferOutcome uninstallApp(const DeviceLink& link, const AppRecord& app, const FileProgress& heard = {},
                             Progress& progress = unwatched());

