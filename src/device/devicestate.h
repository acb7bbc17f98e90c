#pragma once
// What the device says about itself: its BIOS version and its files.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>

// The entries a P/ECE's file system holds at most, when a device does not say.
inline constexpr int kDeviceDirectoryEntries = 96;
// What no device has more of: a reply that says more is not read. The virtual
// device takes no more either.
inline constexpr int kMostDeviceEntries = 32767;
inline constexpr int kMostDeviceSectors = 32767;
inline constexpr qint64 kDeviceSectorBytes = 4096;
// A BIOS version as devices have them: major 0 to 9, minor (hundredths) 0 to 99.
bool isDeviceBiosVersion(int major, int minor);

// What the device's version record says about it.
struct BiosVersion {
    quint8 major = 0;
    quint8 minor = 0;
    qint16 number = 0;                         // major x 100 + minor
    int entryLimit = kDeviceDirectoryEntries;  // the files its directory holds at most
    // Changes whenever the device's files change; absent when it keeps no such mark.
    std::optional<quint32> changeMark;
};

struct DeviceFile {
    QString name;
    qint32 size = 0;
};

struct DeviceListing {
    qint16 fileCount = 0;
    qint16 freeSectors = 0;
    qint32 freeBytes = 0;
    QList<DeviceFile> files;
    bool complete = true;  // false: the listing was cut short and holds only its first files

    // How many files the listing both counts and holds.
    int listedCount() const { return std::min<int>(fileCount, static_cast<int>(files.size())); }
    // The names of those files, in the listing's order.
    QStringList names() const;
};

// The listing text: one line per file ("  0:       3 a.pex"), then the free
// space ("  127 sectors (520192 bytes free)"), every line ended by LF. Read
// whole or not at all: nullopt for a NUL, a line of neither form, no free space
// line, a name listed twice or longer than the device keeps, more files or
// sectors than any device has, or free bytes that are not the sectors'. A text
// cut short by the reader's buffer is read up to its last whole line, each of
// which must be a file line but the summary.
std::optional<DeviceListing> parseDeviceListing(const QByteArray& text, bool cut = false);

// "128 sectors ( 524288 bytes ) Free", as the status panel shows it.
QString freeSpaceText(const DeviceListing& listing);
