// Executable images: any bytes give a title of at most 24 bytes, the image's
// key and a 32 x 32 icon.
#include "common/cp932.h"
#include "common/paths.h"
#include "fuzzsupport.h"
#include "library/appreader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The static means the default icon file is written once for the whole run.
    static const QString defaultIcon = scratchFile(QStringLiteral("P.PID"), QByteArray(256, '\x1b'));
    const QString path = scratchFile(QStringLiteral("game.pex"), bytesOf(data, size));
    const AppReader reader(defaultIcon);
    std::optional<AppRecord> app = reader.readProgramImage(path);
    // Even empty or random bytes must give an app, because the file exists.
    require(app.has_value(), "an existing image always gives an app");
    require(app->key == withoutExtension(path) && app->installFile == path, "the key is the image without extension");
    require(app->icon.image().size() == QSize(32, 32), "the icon is 32 x 32");
    // A title that contains U+FFFD does not encode back to its original bytes, so its encoded
    // length is not checked.
    require(cp932::encode(app->title).size() <= 24 || app->title.contains(QChar(0xFFFD)), "the title fits its field");
    std::optional<ImageTitle> title = AppReader::readImageTitle(path);
    require(title && title->title == app->title, "the title reader agrees with the app reader");
    return 0;
}
