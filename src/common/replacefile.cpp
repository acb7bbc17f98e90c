#include "common/replacefile.h"

#include "common/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>
#endif

QString writtenPath(const QString& path)
{
    // A chain of links is followed to its end, also to a target not made yet;
    // a loop gives up and writes where the chain was left.
    QString at = path;
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(at);
        if (!info.isSymLink())
            return at;
        const QString next = info.symLinkTarget();
        if (next.isEmpty())
            return at;
        at = next;
    }
    return path;
}

namespace {

bool replaceAt(const QFileInfo& target, const QByteArray& bytes, QString* why)
{
    // The system's own reason (no space, no permission): Qt's text for a
    // failed flush or close is often only "Unknown error".
    const auto fail = [why](const QString& qtReason) {
        const int code = errno;
        if (why)
            *why = code != 0 ? QString::fromLocal8Bit(std::strerror(code)) : qtReason;
        return false;
    };
#ifndef _WIN32
    // Said as it is, rather than as whatever a longer temporary name runs into.
    const qsizetype nameBytes = encodeFileName(target.fileName()).size();
    if (nameBytes > NAME_MAX) {
        errno = ENAMETOOLONG;
        return fail(QString());
    }
#else
    const qsizetype nameBytes = 0;
#endif
    // The temporary file is named after the target when the name leaves room.
    const QString partName = nameBytes + 20 <= 255 ? QStringLiteral(".") + target.fileName() + QStringLiteral(".part-XXXXXX")
                                                   : QStringLiteral(".part-XXXXXX");
    errno = 0;
    QTemporaryFile part(target.absolutePath() + QStringLiteral("/") + partName);
    if (!part.open())
        return fail(part.errorString());
    // Qt buffers writes: a full disk may only show at the flush or the close,
    // so the error state is checked after both, not just what write() returned.
    errno = 0;
    if (part.write(bytes) != bytes.size() || !part.flush() || part.error() != QFileDevice::NoError)
        return fail(part.errorString());
    // A link replaced as an entry gives no permissions of its own to keep.
    part.setPermissions(target.exists() && !target.isSymLink() ? target.permissions()
                                        : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                              QFileDevice::ReadOther);
    const QString written = part.fileName();
    errno = 0;
    part.close();
    if (part.error() != QFileDevice::NoError)
        return fail(part.errorString());
    // The rename replaces the target in one step; the temporary file goes with it.
#ifdef _WIN32
    if (!MoveFileExW(reinterpret_cast<const wchar_t*>(written.utf16()),
                     reinterpret_cast<const wchar_t*>(target.absoluteFilePath().utf16()), MOVEFILE_REPLACE_EXISTING))
        return fail(QStringLiteral("error %1").arg(GetLastError()));
#else
    if (std::rename(encodeFileName(written).constData(), encodeFileName(target.absoluteFilePath()).constData()) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
#endif
    part.setAutoRemove(false);
    return true;
}

}  // namespace

bool replaceFile(const QString& path, const QByteArray& bytes, QString* why)
{
    return replaceAt(QFileInfo(writtenPath(path)), bytes, why);
}

bool replaceEntry(const QString& path, const QByteArray& bytes, QString* why)
{
    return replaceAt(QFileInfo(path), bytes, why);
}

void syncFolder(const QString& folder)
{
#ifndef _WIN32
    const int fd = ::open(encodeFileName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(folder);
#endif
}
