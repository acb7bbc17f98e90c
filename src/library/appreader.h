#pragma once
// Reads apps from their install files: info files (.MKI), file-set lists
// (.PFS) and executable images (.PEX).
#include "library/apprecord.h"

#include <optional>

// What an executable image says about itself.
struct ImageTitle {
    QString title;
    QString key;
};

class AppReader {
public:
    // defaultIconPath: the icon of an image that carries none of its own.
    explicit AppReader(QString defaultIconPath) : defaultIconPath_(std::move(defaultIconPath)) {}

    // The app key of an install file (its executable image's path without the
    // extension); empty for a file of any other kind. Only the install file is read.
    static QString appKeyOf(const QString& installFile);

    // An install file of any kind; nullopt when it describes no app.
    std::optional<AppRecord> read(const QString& installFile) const;
    std::optional<AppRecord> readInfoFile(const QString& path) const;
    std::optional<AppRecord> readFileSetList(const QString& path) const;
    std::optional<AppRecord> readProgramImage(const QString& path) const;

    // The image's title and key; nullopt when the image is not found.
    static std::optional<ImageTitle> readImageTitle(const QString& path);
    // The image's icon; the default icon when it carries none, the "missing"
    // icon when the image is not found.
    LazyIcon readImageIcon(const QString& path) const;

    const QString& defaultIconPath() const { return defaultIconPath_; }

private:
    // Title, key and icon of the image in one pass.
    std::optional<AppRecord> readImage(const QString& path) const;

    QString defaultIconPath_;
};
