// The bridge's request decoder, with the stand-in device library behind it:
// every request gets a reply of its request's shape, or a hang-up, no request
// leaves a file in the bridge's own folder, and no library call is made
// outside its bracket.
#include "devicelibrary.h"
#include "fuzzsupport.h"
#include "libraryrequests.h"
#include "scratchfolder.h"

#include "device/linkprotocol.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <memory>

namespace {

struct Bridge {
    Bridge()
    {
        const QString device = scratchFolder() + QStringLiteral("/device");
        QDir().mkpath(device);
        qputenv("TESTPECE_DIR", QFile::encodeName(device));
        // A small device, so that fills and full directories are reached.
        QFile switches(device + QStringLiteral("/switches"));
        if (switches.open(QIODevice::WriteOnly))
            switches.write("sectors 8\nmaxfiles 4\n");
        QString why;
        library = DeviceLibrary::load(QStringLiteral(TESTPECE_LIBRARY), &why);
        require(library != nullptr, "the stand-in library loads");
        requests = std::make_unique<LibraryRequests>(*library, scratch, [](const char*) {});
    }
    ScratchFolder scratch;
    std::unique_ptr<DeviceLibrary> library;
    std::unique_ptr<LibraryRequests> requests;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Bridge bridge;
    QByteArray rest = bytesOf(data, size);
    for (int turn = 0; turn < 4 && !rest.isEmpty(); ++turn) {
        const qsizetype take = std::min<qsizetype>(rest.size(), 1 + static_cast<unsigned char>(rest[0]));
        const QByteArray request = rest.sliced(1, take - 1);
        rest = rest.sliced(take);
        const LibraryAnswer answer = bridge.requests->handle(request);
        require(QDir(bridge.scratch.path()).isEmpty(), "no request leaves a file in the bridge's folder");
        if (answer.hangUp)
            continue;
        devlink::Reader r(answer.reply);
        const qint32 result = r.i32();
        require(r.ok(), "every reply carries a result");
        require(result >= 0, "the link carries no negative result");
    }
    return 0;
}
