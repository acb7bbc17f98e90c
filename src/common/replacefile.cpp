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
    errno = 0;
    QTemporaryFile part(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".part-XXXXXX"));
    if (!part.open()) {
        if (why)
            *why = part.errorString();
        return false;
    }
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
