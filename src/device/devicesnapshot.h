#pragma once
// The device as read at one moment: whether it answers, its BIOS version, its
// files (the whole listing, or marked cut) and its room. Everything that shows
// or checks the device reads it through one snapshot.
#include "device/devicelink.h"
#include "device/deviceresult.h"
#include "device/devicestate.h"

#include <QHash>

struct DeviceSnapshot {
    // Done when the device was read; NoDevice when none answers; else why its
    // files could not be listed (the version is known then, the files are not).
    DeviceResult result = DeviceResult::noDevice();
    BiosVersion version;
    DeviceListing listing;  // empty unless the device was read; listing.complete false when cut
    bool filesRead = false; // the listing was asked for (not by readDeviceVersion)

    bool connected() const { return !result.isNoDevice(); }
    // Connected and its files listed.
    bool listed() const { return result.isDone() && filesRead; }
    int entryLimit() const { return version.entryLimit; }
    int freeSectors() const { return listing.freeSectors; }
    // Free sectors and those the listed files take; 0 unless the whole listing was read.
    int totalSectors() const;
    // The size of the listed file with this name, -1 when it is not listed.
    qint64 sizeOf(const QString& name) const;

    friend bool operator==(const DeviceSnapshot& a, const DeviceSnapshot& b);
};

// Reads the version, then the files: the one way the device is read.
DeviceSnapshot readDevice(const DeviceLink& link);
// The version alone, for work that needs no listing (a restore that adds to
// the device): one request on a slow link rather than two.
DeviceSnapshot readDeviceVersion(const DeviceLink& link);
