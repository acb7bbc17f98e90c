#pragma once
// The virtual device's state: a flash file system of 4,096-byte sectors, its
// BIOS version, its clock and what it last started, kept in an image file.
#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

struct FlashFile {
    QByteArray name;  // single-byte (CP932) text
    QByteArray data;
};

struct DeviceClock {
    bool set = false;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

class FlashImage {
public:
    static constexpr qint64 kSectorBytes = 4096;

    int sectors = 128;
    int maxFiles = 96;
    int biosMajor = 1;
    int biosMinor = 20;
    DeviceClock clock;
    QByteArray lastStarted;
    QList<FlashFile> files;

    // nullopt with a reason when the file is not a readable image.
    static std::optional<FlashImage> load(const QString& path, QString* error);
    // Replaces the file whole: a killed device never leaves half an image.
    bool save(const QString& path) const;

    int usedSectors() const;
    int freeSectors() const { return sectors - usedSectors(); }
    static int sectorsFor(qint64 bytes) { return static_cast<int>((bytes + kSectorBytes - 1) / kSectorBytes); }
    static bool validName(const QByteArray& name);

    // The results of the device library.
    qint32 write(const QByteArray& name, const QByteArray& data);
    qint32 read(const QByteArray& name, QByteArray& data) const;
    qint32 remove(const QByteArray& name);
    // What the device starts when it is sent an image.
    qint32 start(const QByteArray& image);
    void setClock(const DeviceClock& c) { clock = c; }
    // The listing text, cut to fit a buffer of bufferLength bytes with its NUL.
    QByteArray listing(int bufferLength) const;

private:
    int indexOf(const QByteArray& name) const;
};

// The first bytes of the launcher image shipped beside the program.
inline constexpr char kExecSrfMagic[] = "MOKUREN EXEC.SRF";
