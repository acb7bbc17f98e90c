// The virtual device's image loader: what it accepts is a sane device that
// saves and loads back the same.
#include "flashimage.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = scratchFile(QStringLiteral("in.img"), bytesOf(data, size));
    std::optional<FlashImage> image = FlashImage::load(path, nullptr);
    // Refusing the input is acceptable; the properties apply only to images that load.
    if (!image)
        return 0;
    require(image->sectors > 0 && image->maxFiles > 0, "a loaded device has room");
    require(image->files.size() <= image->maxFiles && image->usedSectors() <= image->sectors,
            "a loaded device keeps its limits");
    for (const FlashFile& f : image->files)
        require(FlashImage::validName(f.name), "a loaded device's names follow its rules");
    // The image is saved to a second file, so the reload reads what save wrote and not the input
    // bytes.
    const QString again = scratchFolder() + QStringLiteral("/again.img");
    require(image->save(again), "a loaded image saves");
    std::optional<FlashImage> reloaded = FlashImage::load(again, nullptr);
    require(reloaded.has_value(), "a saved image loads");
    // The file count, the limits and lastStarted must all survive a save and reload.
    require(reloaded->sectors == image->sectors && reloaded->maxFiles == image->maxFiles &&
                reloaded->files.size() == image->files.size() && reloaded->lastStarted == image->lastStarted,
            "a saved image loads back the same");
    // Files are compared by index, so save and reload must keep their order as well as their names
    // and data.
    for (qsizetype i = 0; i < image->files.size(); ++i)
        require(reloaded->files[i].name == image->files[i].name && reloaded->files[i].data == image->files[i].data,
                "every file comes back");
    return 0;
}
