/*
 * Builds, compares and reads DeviceSnapshot values. readDevice goes through readDeviceVersion
 * first and asks for the listing only when the version was read, so a failed version leaves
 * filesRead false and the listing empty. totalSectors and sizeOf look only at the first
 * listedCount() files, those the listing both counts and holds, while operator== compares every
 * held file.
 */
#include "device/devicesnapshot.h"

#include "device/sectors.h"

#include <limits>

int DeviceSnapshot::totalSectors() const
{
    // A cut listing lacks the sectors of the files it dropped, so its total would come out too
    // small; 0 is given instead.
    if (!listed() || !listing.complete)
        return 0;
    qint64 used = 0;
    // Summed in qint64 so that many large files cannot overflow before the clamp below.
    for (const DeviceFile& file : listing.files.first(listing.listedCount()))
        used += sectorsFor(file.size);
    // Clamped to int: for example, 40000 used plus 127 free is still below the limit and is
    // returned unchanged.
    return static_cast<int>(qMin<qint64>(used + listing.freeSectors, std::numeric_limits<int>::max()));
}

qint64 DeviceSnapshot::sizeOf(const QString& name) const
{
    // The first listed file with exactly this name (QString equality) wins.
    for (const DeviceFile& file : listing.files.first(listing.listedCount()))
        if (file.name == name)
            return file.size;
    return -1;
}

bool operator==(const DeviceSnapshot& a, const DeviceSnapshot& b)
{
    // Files are compared in order by name and size, so the same files listed in another order make
    // the snapshots differ.
    const auto sameFiles = [](const DeviceListing& x, const DeviceListing& y) {
        if (x.fileCount != y.fileCount || x.freeSectors != y.freeSectors || x.freeBytes != y.freeBytes ||
            x.complete != y.complete || x.files.size() != y.files.size())
            return false;
        for (qsizetype i = 0; i < x.files.size(); ++i)
            if (x.files[i].name != y.files[i].name || x.files[i].size != y.files[i].size)
                return false;
        return true;
    };
    return a.result == b.result && a.filesRead == b.filesRead && a.version.number == b.version.number &&
           a.version.entryLimit == b.version.entryLimit && a.version.changeMark == b.version.changeMark &&
           sameFiles(a.listing, b.listing);
}

DeviceSnapshot readDeviceVersion(const DeviceLink& link)
{
    DeviceSnapshot snapshot;
    // biosVersion fills version; on failure it is reset to the default, so a half-filled record
    // never makes two failed reads compare unequal.
    snapshot.result = link.biosVersion(snapshot.version);
    if (!snapshot.result.isDone())
        snapshot.version = BiosVersion{};
    return snapshot;
}

DeviceSnapshot readDevice(const DeviceLink& link)
{
    DeviceSnapshot snapshot = readDeviceVersion(link);
    // A device whose version cannot be read is not listed either.
    if (!snapshot.result.isDone())
        return snapshot;
    // Set before listing, so a failed listing still records that files were asked for, while
    // listed() stays false because result is not done.
    snapshot.filesRead = true;
    DeviceListing listing;
    snapshot.result = link.listFiles(listing);
    // The listing is kept only on success; otherwise the default empty listing stays.
    if (snapshot.result.isDone())
        snapshot.listing = listing;
    return snapshot;
}
