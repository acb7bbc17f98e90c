#pragma once
// Reading small files with as few system calls as possible: the library scan
// opens thousands of them.
#include <QByteArray>
#include <QString>

class RawFile {
public:
    RawFile() = default;
    ~RawFile();
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    // Only ordinary files open; a folder, pipe, socket or device is refused.
    bool open(const QString& path);
    bool isOpen() const;
    // Up to count bytes at offset; fewer at the end of the file.
    QByteArray readAt(qint64 offset, qint64 count);
    // Everything from the start.
    QByteArray readAll();

private:
#ifdef _WIN32
    void* file_ = nullptr;  // QFile
#else
    int fd_ = -1;
#endif
};
