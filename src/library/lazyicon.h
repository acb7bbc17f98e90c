#pragma once
// An app's 32 x 32 icon as the library keeps it. Most icons are an image's
// 256-byte block of 2-bit greys: kept as that block and made into a picture
// only when drawn, a quarter of the memory of a decoded one for a library of
// thousands. Pictures named by info files are kept as pictures.
#include <QByteArray>
#include <QImage>

#include <memory>

class LazyIcon {
public:
    LazyIcon() = default;
    LazyIcon(QImage picture)  // NOLINT: a picture is an icon
        : picture_(picture.isNull() ? nullptr : std::make_shared<const QImage>(std::move(picture)))
    {
    }
    // A block as read (a short one reads as white where it ends).
    static LazyIcon fromBlock(QByteArray block);

    QImage image() const;
    bool isNull() const { return block_.isNull() && !picture_; }

private:
    QByteArray block_;
    std::shared_ptr<const QImage> picture_;  // a pointer's room in the many icons without one
};
