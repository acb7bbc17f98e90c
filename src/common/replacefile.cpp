#include "common/replacefile.h"

#include "common/paths.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#endif

bool replaceFile(const QString& path, const QByteArray& bytes)
{
    const QFileInfo target(path);
    QTemporaryFile part(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".part-XXXXXX"));
    if (!part.open())
        return false;
    // Qt buffers writes: a full disk may only show at the flush or the close,
    // so the error state is checked after both, not just what write() returned.
    if (part.write(bytes) != bytes.size() || !part.flush() || part.error() != QFileDevice::NoError)
        return false;
    part.setPermissions(target.exists() ? target.permissions()
                                        : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                              QFileDevice::ReadOther);
    const QString written = part.fileName();
    part.close();
    if (part.error() != QFileDevice::NoError)
        return false;
    // The rename replaces the target in one step; the temporary file goes with it.
#ifdef _WIN32
    if (!MoveFileExW(reinterpret_cast<const wchar_t*>(written.utf16()),
                     reinterpret_cast<const wchar_t*>(target.absoluteFilePath().utf16()), MOVEFILE_REPLACE_EXISTING))
        return false;
#else
    if (std::rename(encodeFileName(written).constData(), encodeFileName(target.absoluteFilePath()).constData()) != 0)
        return false;
#endif
    part.setAutoRemove(false);
    return true;
}
