#pragma once
// What the device says about itself: its BIOS version and its files.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>

// The entries a P/ECE's file system holds at most, when a device does not say.
inline constexpr int kDeviceDirectoryEntries = 96;

// What the device's version record says about it.
struct BiosVersion {
    quint8 major = 0;
    quint8 minor = 0;
    qint16 number = 0;                         // major x 100 + minor
    int entryLimit = kDeviceDirectoryEntries;  // the files its directory holds at most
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

// The listing text: one line per file, then the free space line. A text cut
// short by the reader's buffer is read up to its last whole line; the free
// space then comes only from a whole summary line.
DeviceListing parseDeviceListing(const QByteArray& text, bool cut = false);
// Blanks skipped, then the leading decimal digits; 0 when there are none.
qint64 leadingNumber(QByteArrayView text);

// "128 sectors ( 524288 bytes ) Free", as the status panel shows it.
QString freeSpaceText(const DeviceListing& listing);
