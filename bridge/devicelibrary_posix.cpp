// The device library as a shared object, through dlopen. The only file that
// loads or calls it; a Windows build puts its own file in this one's place.
#include "devicelibrary.h"

#include <QFile>
#include <QStringList>

#include <dlfcn.h>

extern "C" {
using IsmVoid = int (*)();
using IsmGetVersion = int (*)(void* record, int mode);
using IsmDir = int (*)(char* buffer, int length, int mode);
using IsmTwoNames = int (*)(const char* deviceName, const char* pcPath);
using IsmOneName = int (*)(const char* deviceName);
using IsmWriteSrf = int (*)(const char* pcPath, int mode);
using IsmRtcSet = int (*)(int year, int month, int day, int hour, int minute, int second);
}

// Holds the handle from dlopen and one pointer for each of the nine library functions. Only load
// fills it, and it builds a DeviceLibrary only once all nine pointers are set. The forwarding
// methods below therefore call through them without checking. The handle is never closed after a
// successful load.
struct DeviceLibrary::Functions {
    void* handle = nullptr;
    IsmVoid init = nullptr;
    IsmVoid exit = nullptr;
    IsmGetVersion getVersion = nullptr;
    IsmDir dir = nullptr;
    IsmTwoNames read = nullptr;
    IsmTwoNames write = nullptr;
    IsmOneName remove = nullptr;
    IsmWriteSrf writeSrf = nullptr;
    IsmRtcSet setClock = nullptr;
};

namespace {

// Looks the name up in the handle and casts the symbol to the type of the caller's field. A name
// that dlsym cannot find leaves the field null and is added to missing, so a single pass reports
// every absent function rather than only the first.
template <typename T>
void resolve(void* handle, const char* name, T& out, QStringList& missing)
{
    out = reinterpret_cast<T>(::dlsym(handle, name));
    if (out == nullptr)
        missing << QString::fromLatin1(name);
}

}  // namespace

std::unique_ptr<DeviceLibrary> DeviceLibrary::load(const QString& path, QString* error)
{
    // Local: the library's names must not stand in for anyone else's.
    void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // dlerror gives the text of the last failure, so it is read at once, before any other dl
        // call could replace it.
        const char* why = ::dlerror();
        *error = QStringLiteral("cannot be loaded (%1); give --library the device maker's library")
                     .arg(why != nullptr ? QString::fromLocal8Bit(why) : QStringLiteral("no reason given"));
        return nullptr;
    }
    // All nine names are looked up before any failure is reported.
    auto f = std::make_unique<Functions>();
    f->handle = handle;
    QStringList missing;
    resolve(handle, "ismInit", f->init, missing);
    resolve(handle, "ismExit", f->exit, missing);
    resolve(handle, "ismGetVersion", f->getVersion, missing);
    resolve(handle, "ismPFFSDir", f->dir, missing);
    resolve(handle, "ismPFFSRead", f->read, missing);
    resolve(handle, "ismPFFSWrite", f->write, missing);
    resolve(handle, "ismPFFSDelete", f->remove, missing);
    resolve(handle, "ismWriteSrfFile", f->writeSrf, missing);
    resolve(handle, "ismRTCSet", f->setClock, missing);
    // If any function is absent, the handle is closed and nothing is built. For example, a library
    // without ismWriteSrfFile and ismRTCSet gives "it lacks ismWriteSrfFile, ismRTCSet", in the
    // order of the resolve calls above.
    if (!missing.isEmpty()) {
        ::dlclose(handle);
        *error = QStringLiteral("is not a P/ECE device library: it lacks %1; give --library the device maker's library")
                     .arg(missing.join(QStringLiteral(", ")));
        return nullptr;
    }
    // The constructor is private, so make_unique cannot reach it.
    return std::unique_ptr<DeviceLibrary>(new DeviceLibrary(std::move(f)));
}

DeviceLibrary::DeviceLibrary(std::unique_ptr<Functions> functions) : f_(std::move(functions)) {}

// The library stays loaded until the process ends: a library that left a
// thread of its own running would crash on being unloaded under it.
DeviceLibrary::~DeviceLibrary() = default;

// Each result comes back from the library unchanged; checking it is left to the caller.
int DeviceLibrary::init() { return f_->init(); }
int DeviceLibrary::exit() { return f_->exit(); }
int DeviceLibrary::getVersion(unsigned char* record, int mode) { return f_->getVersion(record, mode); }
int DeviceLibrary::dir(char* buffer, int length, int mode) { return f_->dir(buffer, length, mode); }
int DeviceLibrary::read(const char* deviceName, const char* pcPath) { return f_->read(deviceName, pcPath); }
int DeviceLibrary::write(const char* deviceName, const char* pcPath) { return f_->write(deviceName, pcPath); }
int DeviceLibrary::remove(const char* deviceName) { return f_->remove(deviceName); }
int DeviceLibrary::writeSrf(const char* pcPath, int mode) { return f_->writeSrf(pcPath, mode); }
int DeviceLibrary::setClock(int year, int month, int day, int hour, int minute, int second)
{
    return f_->setClock(year, month, day, hour, minute, second);
}

// QFile::encodeName gives the bytes in the platform's file-name encoding. The QByteArray ends in a
// NUL, so its constData can be passed to the library as a C string.
QByteArray DeviceLibrary::nativePath(const QString& path) { return QFile::encodeName(path); }
