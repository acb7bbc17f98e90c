// The virtual device's request decoder: every request gets a reply with a
// result, and the device's state stays within its limits.
#include "emuserver.h"
#include "fuzzsupport.h"
#include "device/linkprotocol.h"

#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FlashImage image;
    image.sectors = 8;
    image.maxFiles = 4;
    image.files.append(FlashFile{"seed.pex", QByteArray(5000, 's')});
    const QString path = scratchFolder() + QStringLiteral("/flash.img");
    QFile::remove(path);
    EmuServer server(image, path, FaultOptions{});
    // A request may be followed by others on the same device.
    QByteArray rest = bytesOf(data, size);
    for (int turn = 0; turn < 4 && !rest.isEmpty(); ++turn) {
        const qsizetype take = std::min<qsizetype>(rest.size(), 1 + static_cast<unsigned char>(rest[0]));
        const QByteArray reply = server.handle(rest.sliced(1, take - 1));
        rest = rest.sliced(take);
        devlink::Reader r(reply);
        r.i32();
        require(r.ok(), "every reply carries a result");
    }
    if (std::optional<FlashImage> saved = FlashImage::load(path, nullptr)) {
        require(saved->usedSectors() <= saved->sectors, "the device never holds more than its sectors");
        require(saved->files.size() <= saved->maxFiles, "the device never holds more than its files");
        for (const FlashFile& f : saved->files)
            require(FlashImage::validName(f.name), "every stored name follows the device's rules");
    }
    return 0;
}
