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

bool replaceFile(const QString& path, const QByteArray& bytes, QString* why)
{
    const QFileInfo target(writtenPath(path));
    const auto fail = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    QTemporaryFile part(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".part-XXXXXX"));
    if (!part.open())
        return fail(part.errorString());
    // Qt buffers writes: a full disk may only show at the flush or the close,
    // so the error state is checked after both, not just what write() returned.
    if (part.write(bytes) != bytes.size() || !part.flush() || part.error() != QFileDevice::NoError)
        return fail(part.errorString());
    part.setPermissions(target.exists() ? target.permissions()
                                        : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                              QFileDevice::ReadOther);
    const QString written = part.fileName();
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
