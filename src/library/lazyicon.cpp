/*
 * Keeps an icon's block undecoded until image() asks for it. fromBlock stores a null block as an
 * empty one, so such an icon is never null.
 */
#include "library/lazyicon.h"

#include "library/appfiles.h"

LazyIcon LazyIcon::fromBlock(QByteArray block)
{
    LazyIcon icon;
    icon.block_ = block.isNull() ? QByteArray("") : std::move(block);
    return icon;
}

QImage LazyIcon::image() const
{
    if (!block_.isNull())
        return decodeIconBlock(block_);
    return picture_ ? *picture_ : QImage();
}
