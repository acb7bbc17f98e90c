#include "libraryrequests.h"

#include "devicelibrary.h"
#include "scratchfolder.h"

#include "device/clock.h"
#include "device/devicestate.h"
#include "device/replies.h"
#include "device/linkprotocol.h"

#include <QRandomGenerator>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr qint32 kLargestListing = 1 << 20;
// What a Read is given time for when it does not say the file's size.
constexpr qint64 kUnknownReadBytes = 512 * 1024;

LibraryAnswer answer(qint32 result)
{
    devlink::Writer out;
    out.i32(result);
    return {out.body(), false};
}

LibraryAnswer noDevice() { return {{}, true}; }

// A name goes to the library as a C string: one holding a NUL would reach it cut short.
bool holdsNul(const QByteArray& name) { return name.contains('\0'); }

}  // namespace

std::optional<qint32> passedOn(int result)
{
    switch (result) {
    case devlink::kNoDevice: return std::nullopt;
    case 0:
    case devlink::kTimeout:
    case 1002:  // the BIOS version does not fit
    case devlink::kFull:
    case devlink::kDirectoryFull:
    case devlink::kBadName: return result;
    default: break;
    }
    return result >= 1 && result <= 1000 ? result : devlink::kFailure;
}

qint64 carriedBytes(const QByteArray& request)
{
    devlink::Reader in(request);
    switch (static_cast<devlink::Op>(in.u8())) {
    case devlink::Op::Write: {
        in.bytes();
        const qint64 content = in.i32();
        return in.ok() ? std::max<qint64>(content, 0) : 0;
    }
    case devlink::Op::WriteSrf: {
        const qint64 image = in.i32();
        return in.ok() ? std::max<qint64>(image, 0) : 0;
    }
    case devlink::Op::Read: {
        in.bytes();
        const qint64 size = in.i32();
        return in.ok() && size >= 0 ? size : kUnknownReadBytes;
    }
    default: return 0;
    }
}

QByteArray failureReply(const QByteArray& request, qint32 result)
{
    devlink::Writer out;
    out.i32(result);
    // A Read's failure carries its empty content, as the virtual device sends it.
    if (!request.isEmpty() && static_cast<devlink::Op>(request[0]) == devlink::Op::Read)
        out.bytes({});
    return out.body();
}

LibraryRequests::LibraryRequests(DeviceLibrary& library, ScratchFolder& scratch, std::function<void(const char*)> inCall)
    : library_(library),
      scratch_(scratch),
      inCall_(std::move(inCall)),
      changeMark_(QRandomGenerator::global()->generate())
{
}

template <typename Call>
int LibraryRequests::bracket(const char* function, Call call)
{
    inCall_(function);
    // What ismInit and ismExit say changes nothing: the call in between says how it went.
    library_.init();
    const int result = call();
    library_.exit();
    inCall_(nullptr);
    return result;
}

LibraryAnswer LibraryRequests::handle(const QByteArray& request)
{
    devlink::Reader in(request);
    LibraryAnswer out;
    switch (static_cast<devlink::Op>(in.u8())) {
    case devlink::Op::GetVersion:
        // The mode is 1 whatever the request says, as the virtual device takes it.
        out = version();
        break;
    case devlink::Op::Dir: {
        const qint32 length = in.i32();
        out = listing(length);
        break;
    }
    case devlink::Op::Read: {
        const QByteArray name = in.bytes();
        out = in.ok() ? read(name) : LibraryAnswer{failureReply(request, devlink::kFailure), false};
        break;
    }
    case devlink::Op::Write: {
        const QByteArray name = in.bytes();
        const QByteArray content = in.bytes();
        out = in.ok() ? write(name, content) : answer(devlink::kFailure);
        break;
    }
    case devlink::Op::Delete: {
        const QByteArray name = in.bytes();
        out = in.ok() ? remove(name) : answer(devlink::kFailure);
        break;
    }
    case devlink::Op::WriteSrf: {
        const QByteArray image = in.bytes();
        out = in.ok() ? start(image) : answer(devlink::kFailure);
        break;
    }
    case devlink::Op::RtcSet: {
        qint32 time[6];
        for (qint32& field : time)
            field = in.i32();
        out = in.ok() ? setClock(time) : answer(devlink::kFailure);
        break;
    }
    default: out = answer(devlink::kFailure);
    }
    // The library's files go whatever happened: none outlives its request.
    scratch_.clear();
    return out;
}

LibraryAnswer LibraryRequests::version()
{
    unsigned char record[devlink::kVersionRecordBytes] = {};
    qToLittleEndian<quint16>(devlink::kVersionRecordBytes, record);
    const std::optional<qint32> result =
        passedOn(bracket("ismGetVersion", [&] { return library_.getVersion(record, 1); }));
    if (!result)
        return noDevice();
    if (*result != 0)
        return answer(*result);
    // A record the library has made another shape of, or a version no device has, is not believed.
    const quint16 size = qFromLittleEndian<quint16>(record);
    const quint16 bios = qFromLittleEndian<quint16>(record + 4);
    if (size != devlink::kVersionRecordBytes || !isDeviceBiosVersion(bios >> 8, bios & 0xFF))
        return answer(devlink::kFailure);
    devlink::Writer out;
    out.i32(0).i32(bios).i32(kDeviceDirectoryEntries).i32(static_cast<qint32>(changeMark_));
    return {out.body(), false};
}

LibraryAnswer LibraryRequests::listing(qint32 length)
{
    length = std::clamp(length, 1, kLargestListing);
    // One byte more than the library is told of: a text it did not end stops there, not beyond.
    std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
    const std::optional<qint32> result =
        passedOn(bracket("ismPFFSDir", [&] { return library_.dir(buffer.data(), length, 0); }));
    if (!result)
        return noDevice();
    if (*result != 0)
        return answer(*result);
    const void* end = std::memchr(buffer.data(), '\0', static_cast<size_t>(length));
    if (end == nullptr)
        return answer(devlink::kFailure);
    devlink::Writer out;
    out.i32(0).bytes(QByteArray(buffer.data(), static_cast<const char*>(end) - buffer.data()));
    return {out.body(), false};
}

LibraryAnswer LibraryRequests::read(const QByteArray& name)
{
    // A Read's failure carries its empty content, as the virtual device sends it.
    const auto answer = [](qint32 result) {
        return LibraryAnswer{failureReply(QByteArray(1, static_cast<char>(devlink::Op::Read)), result), false};
    };
    if (holdsNul(name))
        return answer(devlink::kBadName);
    const std::optional<QString> path = scratch_.put(QStringLiteral("read"), {});
    if (!path)
        return answer(devlink::kFailure);
    const QByteArray target = DeviceLibrary::nativePath(*path);
    const std::optional<qint32> result =
        passedOn(bracket("ismPFFSRead", [&] { return library_.read(name.constData(), target.constData()); }));
    if (!result)
        return noDevice();
    if (*result != 0)
        return answer(*result);
    const std::optional<QByteArray> content = takeLibraryFile(*path, kLargestReadBytes);
    if (!content)
        return answer(devlink::kFailure);
    devlink::Writer out;
    out.i32(0).bytes(*content);
    return {out.body(), false};
}

LibraryAnswer LibraryRequests::write(const QByteArray& name, const QByteArray& content)
{
    if (holdsNul(name))
        return answer(devlink::kBadName);
    const std::optional<QString> path = scratch_.put(QStringLiteral("write"), content);
    if (!path)
        return answer(devlink::kFailure);
    const QByteArray source = DeviceLibrary::nativePath(*path);
    const std::optional<qint32> result =
        passedOn(bracket("ismPFFSWrite", [&] { return library_.write(name.constData(), source.constData()); }));
    if (!result)
        return noDevice();
    if (*result == 0)
        ++changeMark_;
    return answer(*result);
}

LibraryAnswer LibraryRequests::remove(const QByteArray& name)
{
    if (holdsNul(name))
        return answer(devlink::kBadName);
    const std::optional<qint32> result =
        passedOn(bracket("ismPFFSDelete", [&] { return library_.remove(name.constData()); }));
    if (!result)
        return noDevice();
    if (*result == 0)
        ++changeMark_;
    return answer(*result);
}

LibraryAnswer LibraryRequests::start(const QByteArray& image)
{
    const std::optional<QString> path = scratch_.put(QStringLiteral("image.srf"), image);
    if (!path)
        return answer(devlink::kFailure);
    const QByteArray source = DeviceLibrary::nativePath(*path);
    // Always started (mode 1): the program sends nothing else, and the virtual device takes any mode so.
    const std::optional<qint32> result =
        passedOn(bracket("ismWriteSrfFile", [&] { return library_.writeSrf(source.constData(), 1); }));
    return result ? answer(*result) : noDevice();
}

LibraryAnswer LibraryRequests::setClock(const qint32 (&t)[6])
{
    // A time no device clock takes is refused before it reaches one, as the virtual device refuses it.
    if (!isDeviceClockTime(t[0], t[1], t[2], t[3], t[4], t[5]))
        return answer(devlink::kFailure);
    const std::optional<qint32> result =
        passedOn(bracket("ismRTCSet", [&] { return library_.setClock(t[0], t[1], t[2], t[3], t[4], t[5]); }));
    return result ? answer(*result) : noDevice();
}
