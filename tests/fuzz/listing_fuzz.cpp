// The device listing: the file count matches the lines, whole or cut.
#include "device/devicestate.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool cut = data[0] & 1;
    const QByteArray text = bytesOf(data + 1, size - 1);
    const DeviceListing listing = parseDeviceListing(text, cut);
    const qsizetype lineEnds = text.count('\n');
    if (cut) {
        require(listing.files.size() == lineEnds || listing.files.size() == lineEnds - 1,
                "a cut listing gives its whole lines, one of them perhaps the summary");
    } else {
        require(listing.files.size() == std::max<qsizetype>(0, lineEnds - 1), "every line but the summary is a file");
    }
    require(listing.fileCount == std::min<qsizetype>(listing.files.size(), 32767), "the count is the files'");
    require(listing.complete == !cut, "a cut listing says it is not the whole device");
    require(listing.freeSectors >= 0 && listing.freeBytes >= 0, "free space is never negative");
    for (const DeviceFile& file : listing.files)
        require(file.size >= 0 && !file.name.contains(u'\n'), "a file has a size and a one-line name");
    return 0;
}
