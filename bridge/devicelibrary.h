#pragma once
// The device maker's library, loaded at run time: its nine functions and
// nothing else. How a library is loaded and called differs by platform (a
// shared object here; a DLL of __stdcall functions, in a 32-bit process, on
// Windows), so all of that lives in one file per platform behind this class.
//
// The library is not trusted: whatever it fills in or returns is checked by
// the caller. Calls are made one at a time, from one thread.
#include <QString>

#include <memory>

class DeviceLibrary {
public:
    // The library at path with all nine functions; nullptr with the loader's
    // reason, or the names of the functions it lacks, in error.
    static std::unique_ptr<DeviceLibrary> load(const QString& path, QString* error);
    ~DeviceLibrary();
    DeviceLibrary(const DeviceLibrary&) = delete;
    DeviceLibrary& operator=(const DeviceLibrary&) = delete;

    int init();
    int exit();
    // record: 32 bytes, the caller's; mode 1.
    int getVersion(unsigned char* record, int mode);
    // At most length - 1 bytes of text then a NUL, in buffer; mode 0.
    int dir(char* buffer, int length, int mode);
    // Names and paths are NUL-terminated byte strings (CP932 names, the
    // platform's path encoding).
    int read(const char* deviceName, const char* pcPath);
    int write(const char* deviceName, const char* pcPath);
    int remove(const char* deviceName);
    int writeSrf(const char* pcPath, int mode);
    int setClock(int year, int month, int day, int hour, int minute, int second);

    // A path as the library takes it: NUL-terminated, in the platform's encoding.
    static QByteArray nativePath(const QString& path);

    struct Functions;

private:
    explicit DeviceLibrary(std::unique_ptr<Functions> functions);
    std::unique_ptr<Functions> f_;
};
