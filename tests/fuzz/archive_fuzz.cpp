// The intake's archive examination: whatever the bytes, as an LZH, a ZIP or
// a self-extracting EXE, nothing is written outside the base directory, and
// what lands inside is ordinary files and folders.
#include "favorites/appintake.h"
#include "fuzzsupport.h"

#include <QFileInfo>

#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const QString names[] = {QStringLiteral("app.lzh"), QStringLiteral("app.zip"), QStringLiteral("app.exe")};
    const QString& name = names[data[0] % 3];
    const ArchiveFormat format = data[0] & 4 ? ArchiveFormat::Zip : ArchiveFormat::Lzh;
    const QString input = scratchFile(name, bytesOf(data + 1, size - 1));
    const QString base = scratchFolder() + QStringLiteral("/base");

    const ArchiveCheck check = checkArchive(input, format, base, UnpackLimits{200, 8 << 20});
    require(check.appFolder.startsWith(base + QStringLiteral("/")), "the app folder lies in the base directory");

    // Beside the base directory: only the input itself (and the other inputs' names).
    namespace fs = std::filesystem;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(scratchFolder().toStdString(), error)) {
        const std::string name = entry.path().filename().string();
        require(name == "base" || name.starts_with("app."), "nothing is written beside the base directory");
    }
    // Most inputs are refused before anything is made: no folder to walk.
    const fs::path basePath = base.toStdString();
    const bool made = fs::exists(basePath, error);
    if (made) {
        for (auto it = fs::recursive_directory_iterator(basePath, error); it != fs::recursive_directory_iterator();
             it.increment(error)) {
            const fs::file_status status = it->symlink_status(error);
            require(fs::is_regular_file(status) || fs::is_directory(status), "only ordinary files and folders are made");
            require(!it->path().filename().string().starts_with(".mokuren-unpack-"), "no unpacking folder is left behind");
        }
    }
    if (!check.unpack.ok() || check.found != ArchiveCheck::Found::AppFile)
        require(!QFileInfo::exists(check.appFolder), "a refused archive leaves no app folder");
    if (made)
        fs::remove_all(basePath, error);
    return 0;
}
