/*
 * Turns an install file into an AppRecord according to its kind. An info file supplies its own
 * fields and names an image, which gives the key and, when needed, the icon. A file-set list names
 * its image through its executable line. An image is read directly. Image access always goes
 * through withImage, which opens the file once and hands an ImageFile to a lambda, so title, key
 * and icon come from one opening. appKeyOf derives the same key from the install file alone,
 * without reading the image.
 */
#include "library/appreader.h"

#include "common/cp932.h"
#include "common/ini.h"
#include "common/paths.h"
#include "common/readscope.h"
#include "common/texts.h"
#include "library/appfiles.h"
#include "library/imagefile.h"

namespace {

// The title field has a fixed size. Its text ends at the first NUL, or fills the whole field when
// there is none, and is decoded as CP932. For example, bytes "ABC" followed by NULs give "ABC".
QString titleOf(QByteArrayView field)
{
    qsizetype nul = field.indexOf('\0');
    QByteArrayView title = nul < 0 ? field : field.first(nul);
    return cp932::decode(title.data(), title.size());
}

QString missingIconPath() { return shippedFile(QStringLiteral("x.pid")); }

// The icon block an image points at: its own, or the default icon.
LazyIcon iconOf(ImageFile& image, const QString& defaultIconPath)
{
    // An offset of 0 marks an image without an icon of its own; then the first kIconBytes of the
    // default icon file stand in.
    quint16 iconOffset = image.iconOffset();
    if (iconOffset == 0)
        return LazyIcon::fromBlock(readFileBytes(defaultIconPath, 0, ImageFile::kIconBytes));
    return LazyIcon::fromBlock(image.at(iconOffset, ImageFile::kIconBytes).toByteArray());
}

// The key is the path without its extension, the same rule appKeyOf uses, so a record and a key
// worked out from its install file agree.
ImageTitle titleAndKey(ImageFile& image, const QString& path)
{
    return {titleOf(image.at(image.titleOffset(), ImageFile::kTitleBytes)), withoutExtension(path)};
}

// Runs use on the image at path; false when there is no such image.
template <typename Use>
bool withImage(const QString& path, Use use)
{
    // When the file cannot be opened, use is never called, so callers' results stay unset.
    RawFile file;
    if (!openOnDisk(file, path))
        return false;
    ImageFile image(file);
    use(image);
    return true;
}

// An absent key reads as the empty default passed here.
QString infoValue(const QString& file, const QString& section, const QString& key)
{
    return readIni(section, key, QString(), file);
}

}  // namespace

// An info file's key comes from FILES/PEX resolved against the info file's folder. A list without
// an executable line gives an empty key.
QString AppReader::appKeyOf(const QString& installFile)
{
    switch (installFileKindOf(installFile)) {
    case InstallFileKind::InfoFile:
        return withoutExtension(joinAppPath(dirOf(installFile),
                                            infoValue(installFile, QStringLiteral("FILES"), QStringLiteral("PEX"))));
    case InstallFileKind::FileSetList: {
        std::optional<QString> exe = fileSetExecutableLine(readFileSetLines(installFile));
        return exe ? withoutExtension(joinAppPath(dirOf(installFile), *exe)) : QString();
    }
    case InstallFileKind::Image: return withoutExtension(installFile);
    case InstallFileKind::Other: break;
    }
    return {};
}

std::optional<AppRecord> AppReader::read(const QString& installFile) const
{
    // The ReadScope stays alive across whichever reader is chosen; an Other kind returns nullopt.
    ReadScope scope;
    switch (installFileKindOf(installFile)) {
    case InstallFileKind::InfoFile: return readInfoFile(installFile);
    case InstallFileKind::FileSetList: return readFileSetList(installFile);
    case InstallFileKind::Image: return readProgramImage(installFile);
    case InstallFileKind::Other: break;
    }
    return std::nullopt;
}

std::optional<AppRecord> AppReader::readImage(const QString& path) const
{
    // The record is emplaced only inside the lambda, so an image that cannot be opened yields
    // nullopt; installFile is left for the callers to set.
    std::optional<AppRecord> record;
    withImage(path, [&](ImageFile& image) {
        ImageTitle title = titleAndKey(image, path);
        record.emplace();
        record->title = title.title;
        record->key = title.key;
        record->icon = iconOf(image, defaultIconPath_);
    });
    return record;
}

std::optional<AppRecord> AppReader::readProgramImage(const QString& path) const
{
    std::optional<AppRecord> record = readImage(path);
    if (record)
        record->installFile = path;
    return record;
}

std::optional<AppRecord> AppReader::readFileSetList(const QString& path) const
{
    std::optional<QString> exe = fileSetExecutableLine(readFileSetLines(path));
    if (!exe)
        return std::nullopt;
    // The image is the executable line resolved against the list's folder, while installFile stays
    // the list itself.
    std::optional<AppRecord> record = readImage(joinAppPath(dirOf(path), *exe));
    if (record)
        record->installFile = path;
    return record;
}

std::optional<AppRecord> AppReader::readInfoFile(const QString& path) const
{
    const IniFileReader mki(path);
    const QString dir = dirOf(path);
    const QString install = QStringLiteral("INSTALL");
    const QString creator = QStringLiteral("CREATOR");
    const QString pex = mki.value(QStringLiteral("FILES"), QStringLiteral("PEX"));
    // An info file without FILES/PEX describes no app, even when it has a title.
    if (pex.isEmpty())
        return std::nullopt;
    AppRecord s;
    // The title comes only from the info file and may be empty; the image's title is not read
    // here.
    s.title = mki.value(install, QStringLiteral("TITLE"));
    AppInfo info;
    info.version = mki.value(install, QStringLiteral("VERSION"));
    info.bios = mki.value(install, QStringLiteral("BIOS"));
    // The "$n" markers in MESSAGE become CR LF line breaks.
    info.comment = replaceAll(mki.value(install, QStringLiteral("MESSAGE")), QStringLiteral("$n"), QStringLiteral("\r\n"));
    s.key = withoutExtension(joinAppPath(dir, pex));
    s.installFile = path;
    info.author = mki.value(creator, QStringLiteral("NAME"));
    info.url = mki.value(creator, QStringLiteral("URL"));
    info.email = mki.value(creator, QStringLiteral("EMAIL"));
    info.updated = mki.value(creator, QStringLiteral("UPDATE"));
    info.readme = mki.value(install, QStringLiteral("README"));
    if (!info.readme.isEmpty())
        info.readme = withoutDotComponents(joinAppPath(dir, info.readme));  // it is shown; the intake writes ".<sep>name"
    s.setInfo(std::move(info));
    const QString icon = mki.value(install, QStringLiteral("ICON"));
    QImage picture = icon.isEmpty() ? QImage() : loadIconPicture(joinAppPath(dir, icon));
    // The image's icon also stands in for an ICON picture that cannot be read.
    s.icon = !picture.isNull() ? picture : readImageIcon(joinAppPath(dir, pex));
    return s;
}

std::optional<ImageTitle> AppReader::readImageTitle(const QString& path)
{
    std::optional<ImageTitle> title;
    withImage(path, [&](ImageFile& image) { title = titleAndKey(image, path); });
    return title;
}

LazyIcon AppReader::readImageIcon(const QString& path) const
{
    LazyIcon icon;
    // withImage returns false only when the image cannot be opened, so the missing-file icon
    // replaces only an absent image, never an image without an icon.
    if (!withImage(path, [&](ImageFile& image) { icon = iconOf(image, defaultIconPath_); }))
        icon = LazyIcon::fromBlock(readFileBytes(missingIconPath(), 0, ImageFile::kIconBytes));
    return icon;
}
