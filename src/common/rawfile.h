#pragma once
// Reading small files with as few system calls as possible: the library scan
// opens thousands of them.
#include <QByteArray>
#include <QString>

// What we know of a file without reading it; a change in any field means the
// file was rewritten, by us or by another program.
struct FileStamp {
    bool exists = false;
    qint64 size = 0;
    qint64 mtimeNs = 0;
    quint64 inode = 0;
    bool operator==(const FileStamp&) const = default;
};

class RawFile {
public:
    RawFile() = default;
    ~RawFile();
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    // Only ordinary files open; a folder, pipe, socket or device is refused.
    bool open(const QString& path);
    bool isOpen() const;
    // The open file's stamp, taken when it was opened.
    const FileStamp& stamp() const { return stamp_; }
    // Up to count bytes at offset; fewer at the end of the file.
    QByteArray readAt(qint64 offset, qint64 count);
    // Everything from the start.
    QByteArray readAll();

private:
    FileStamp stamp_;
#ifdef _WIN32
    void* file_ = nullptr;  // QFile
#else
    int fd_ = -1;
#endif
};
