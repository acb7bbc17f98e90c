#include "common/rawfile.h"

#include "common/paths.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#ifdef _WIN32

RawFile::~RawFile() { delete static_cast<QFile*>(file_); }

bool RawFile::open(const QString& path)
{
    delete static_cast<QFile*>(file_);
    auto* file = new QFile(path);
    file_ = file;
    stamp_ = {};
    // Folders, pipes and devices are no files to read.
    QFileInfo info(path);
    if (!info.isFile() || !file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    stamp_ = {true, info.size(), info.lastModified().toMSecsSinceEpoch() * 1000000, 0};
    return true;
}

bool RawFile::isOpen() const { return file_ && static_cast<QFile*>(file_)->isOpen(); }

QByteArray RawFile::readAt(qint64 offset, qint64 count)
{
    auto* file = static_cast<QFile*>(file_);
    if (!isOpen() || !file->seek(offset))
        return {};
    return file->read(count);
}

QByteArray RawFile::readAll()
{
    auto* file = static_cast<QFile*>(file_);
    return isOpen() && file->seek(0) ? file->readAll() : QByteArray();
}

#else

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

RawFile::~RawFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool RawFile::open(const QString& path)
{
    if (fd_ >= 0)
        ::close(fd_);
    // Not blocking: a pipe named like an app file must not hang the scan. Folders,
    // pipes, sockets and devices are no files to read.
    fd_ = ::open(encodeFileName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    stamp_ = {};
    struct stat st {};
    if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd_);
        fd_ = -1;
    }
    if (fd_ < 0)
        return false;
    stamp_ = {true, st.st_size, static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
              static_cast<quint64>(st.st_ino)};
    return true;
}

bool RawFile::isOpen() const { return fd_ >= 0; }

QByteArray RawFile::readAt(qint64 offset, qint64 count)
{
    QByteArray bytes;
    if (fd_ < 0 || count <= 0)
        return bytes;
    bytes.resize(count);
    qint64 done = 0;
    while (done < count) {
        qint64 wanted = count - done;
        ssize_t n = ::pread(fd_, bytes.data() + done, static_cast<size_t>(wanted), offset + done);
        if (n <= 0)
            break;
        done += n;
        if (n < wanted)  // the end of a regular file
            break;
    }
    bytes.truncate(done);
    return bytes;
}

QByteArray RawFile::readAll()
{
    QByteArray bytes;
    if (fd_ < 0)
        return bytes;
    // Small files, the usual case, arrive in one read into a buffer of exact size.
    char buffer[16384];
    ssize_t n = ::pread(fd_, buffer, sizeof buffer, 0);
    if (n <= 0)
        return bytes;
    bytes = QByteArray(buffer, n);
    if (n == static_cast<ssize_t>(sizeof buffer)) {
        // A large file is read into room for its size: growing by doubling
        // would hold two copies of a settings file of many megabytes at once.
        struct stat st {};
        if (::fstat(fd_, &st) == 0 && st.st_size > n)
            bytes.reserve(static_cast<qsizetype>(st.st_size) + 1);
        constexpr qint64 kChunk = 1 << 20;
        for (qint64 offset = n;; offset += kChunk) {
            QByteArray chunk = readAt(offset, kChunk);
            bytes += chunk;
            if (chunk.size() < kChunk)
                break;
        }
    }
    return bytes;
}

#endif
