/*
 * Weighs an app's file set against a device snapshot. checkAppSend hands the measured bytes, the
 * BIOS answer, free space and entry room to checkSend. appOnDevice counts the files listed under
 * their device names at equal size.
 */
#include "transfer/appcheck.h"

#include "device/devicename.h"
#include "library/fileset.h"

#include <QSet>

#include <limits>

SendCheck checkAppSend(const AppFileSet& files, const QString& appBios, const DeviceSnapshot& device)
{
    const qint64 measured = files.deviceBytes();
    if (!device.connected()) {
        // Without a device its files can still be found wanting; the rest waits for the device.
        SendCheck check = checkSend(measured, false, std::numeric_limits<qint64>::max());
        // A pass here says only that no device is connected; a failure is returned as found.
        if (check.canSend)
            check = SendCheck{false, kNotConnectedText, false, SendCheck::Problem::NotConnected};
        return check;
    }
    // A set, so two paths sent under one device name need only one new entry.
    QSet<QString> newNames;
    for (const QString& path : files.paths)
        if (const QString name = deviceNameFor(path); device.sizeOf(name) < 0)
            newNames.insert(name);
    const int fileCount = device.listing.fileCount;
    return checkSend(measured, biosTooNew(appBios, device.version.number), device.listing.freeBytes,
                     int(newNames.size()), device.entryLimit() - fileCount, device.entryLimit());
}

OnDevice appOnDevice(const AppFileSet& files, const DeviceSnapshot& device)
{
    if (!device.listed() || files.paths.isEmpty())
        return OnDevice::None;
    int same = 0;
    int held = 0;
    for (qsizetype i = 0; i < files.paths.size(); ++i) {
        const qint64 size = device.sizeOf(deviceNameFor(files.paths[i]));
        if (size < 0)
            continue;
        ++held;
        if (size == files.sizes.value(i, -1))
            ++same;
    }
    if (held == 0)
        return OnDevice::None;
    // E.g. 3 files, 3 held and 2 of the same size give Some. A size missing from sizes reads as -1
    // and never matches.
    return same == files.paths.size() ? OnDevice::All : OnDevice::Some;
}
