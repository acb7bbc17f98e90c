#include "common/replacefile.h"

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
    if (!part.open() || part.write(bytes) != bytes.size() || !part.flush())
        return false;
    part.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    const QString written = part.fileName();
    part.close();
    // The rename replaces the target in one step; the temporary file goes with it.
#ifdef _WIN32
    if (!MoveFileExW(reinterpret_cast<const wchar_t*>(written.utf16()),
                     reinterpret_cast<const wchar_t*>(target.absoluteFilePath().utf16()), MOVEFILE_REPLACE_EXISTING))
        return false;
#else
    if (std::rename(QFile::encodeName(written).constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        return false;
#endif
    part.setAutoRemove(false);
    return true;
}
