// The intake's archive examination: whatever the bytes and whatever the
// archive is called, as an LZH, a ZIP or a self-extracting EXE, nothing is
// written outside the base directory, what lands inside is ordinary files and
// folders, and an app folder that was there ends as it was or fully updated.
#include "intake/appintake.h"
#include "fuzzsupport.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

// What an app folder already there holds before each input: a file where an
// archive may have a folder, and a folder where it may have a file.
void prepareExistingFolder(const QString& folder)
{
    std::error_code error;
    fs::create_directories(fs::path((folder + QStringLiteral("/data")).toStdString()), error);
    QFile keep(folder + QStringLiteral("/keep.txt"));
    require(keep.open(QIODevice::WriteOnly | QIODevice::Truncate) && keep.write("kept") == 4, "the app folder is made");
}

bool existingFolderIsAsItWas(const QString& folder)
{
    QFile keep(folder + QStringLiteral("/keep.txt"));
    return keep.open(QIODevice::ReadOnly) && keep.readAll() == "kept" && QFileInfo(folder + QStringLiteral("/data")).isDir();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // Names whose app folder would be ".", ".." or nothing are among them.
    static const QString names[] = {QStringLiteral("app.lzh"), QStringLiteral("app.zip"), QStringLiteral("app.exe"),
                                    QStringLiteral("...zip"),  QStringLiteral("..zip"),   QStringLiteral(".zip"),
                                    QStringLiteral("..lzh"),   QStringLiteral("app.ZIP")};
    const QString& name = names[data[0] % 8];
    const ArchiveFormat format = data[0] & 8 ? ArchiveFormat::Zip : ArchiveFormat::Lzh;
    const bool existing = data[0] & 16;  // the app folder is there already
    const QString input = scratchFile(name, bytesOf(data + 1, size - 1));
    const QString base = scratchFolder() + QStringLiteral("/base");
    const QString appFolder = base + QStringLiteral("/app");
    if (existing)
        prepareExistingFolder(appFolder);

    const ArchiveCheck check = checkArchive(input, format, base, UnpackLimits{200, 8 << 20});
    const bool placeable = makesAppFolder(input);
    require(!placeable || check.appFolder.startsWith(base + QStringLiteral("/")), "the app folder lies in the base directory");
    require(placeable || check.found == ArchiveCheck::Found::NoFolder, "a name that makes no folder is refused");

    // Beside the base directory: only the inputs.
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(scratchFolder().toStdString(), error)) {
        const QString file = QString::fromStdString(entry.path().filename().string());
        require(file == QLatin1String("base") || std::find(std::begin(names), std::end(names), file) != std::end(names),
                "nothing is written beside the base directory");
    }
    const fs::path basePath = base.toStdString();
    const bool made = fs::exists(basePath, error);
    if (made) {
        for (auto it = fs::recursive_directory_iterator(basePath, error); it != fs::recursive_directory_iterator();
             it.increment(error)) {
            const fs::file_status status = it->symlink_status(error);
            require(fs::is_regular_file(status) || fs::is_directory(status), "only ordinary files and folders are made");
            // Working folders are made in the base directory itself; an
            // archive may hold a file of any name.
            require(it.depth() > 0 || !it->path().filename().string().starts_with(".mokuren-"),
                    "no working folder is left behind");
        }
    }
    const bool refused = !check.unpack.ok() || check.found != ArchiveCheck::Found::AppFile;
    if (existing)
        require(!refused || existingFolderIsAsItWas(appFolder), "a refused archive leaves the app folder as it was");
    else if (refused && placeable)
        require(!QFileInfo::exists(check.appFolder), "a refused archive leaves no app folder");
    if (made)
        fs::remove_all(basePath, error);
    return 0;
}
