#include "fuzzsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

void require(bool property, const char* what)
{
    if (property)
        return;
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
}

const QString& scratchFolder()
{
    // In memory where the system offers it: some targets write a file per input.
    static QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isDir()
                                 ? QStringLiteral("/dev/shm/mokuren-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/mokuren-fuzz-XXXXXX"));
    static const QString path = dir.path();
    return path;
}

QString scratchFile(const QString& name, const QByteArray& bytes)
{
    const QString path = scratchFolder() + QStringLiteral("/") + name;
    QFile file(path);
    require(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(),
            "the scratch file can be written");
    return path;
}

// Qt's file and image classes want an application object.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}
