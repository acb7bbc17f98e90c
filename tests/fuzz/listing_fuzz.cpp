// The device listing: read whole or not at all, and what is read holds to the form.
#include "device/devicestate.h"
#include "fuzzsupport.h"

#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The low bit of the first byte chooses whether the rest is parsed as a listing that was cut
    // short.
    const bool cut = data[0] & 1;
    const QByteArray text = bytesOf(data + 1, size - 1);
    const std::optional<DeviceListing> listing = parseDeviceListing(text, cut);
    if (!listing)
        return 0;
    // Any accepted listing is free of NUL bytes.
    require(!text.contains('\0'), "a NUL never reads as a listing");
    const qsizetype lineEnds = text.count('\n');
    if (cut) {
        // In a cut listing with 3 line ends there are 3 files, or 2 if one of the lines is the
        // summary.
        require(listing->files.size() == lineEnds || listing->files.size() == lineEnds - 1,
                "a cut listing gives its whole lines, one of them perhaps the summary");
    } else {
        require(text.endsWith('\n'), "a whole listing ends in its line end");
        // A whole listing with 3 line ends gives 2 files, because the last line is the summary.
        require(listing->files.size() == lineEnds - 1, "every line but the summary is a file");
    }
    require(listing->fileCount == listing->files.size() && listing->fileCount <= kMostDeviceEntries,
            "the count is the files', and no more than a device holds");
    require(listing->complete == !cut, "a cut listing says it is not the whole device");
    // For example, 5 free sectors must give exactly 5 × kDeviceSectorBytes free bytes.
    require(listing->freeSectors >= 0 && listing->freeSectors <= kMostDeviceSectors &&
                listing->freeBytes == qint64(listing->freeSectors) * kDeviceSectorBytes,
            "free space is what a device can have, its bytes the sectors'");
    QSet<QString> names;
    for (const DeviceFile& file : listing->files) {
        require(file.size >= 0 && !file.name.isEmpty() && !file.name.contains(u'\n') && !file.name.contains(u' ') &&
                    !file.name.contains(u':'),
                "a file has a size and a one-word name");
        // The set gathers the names seen so far, so a repeated name fails the check.
        require(!names.contains(file.name), "no name is listed twice");
        names.insert(file.name);
    }
    return 0;
}
