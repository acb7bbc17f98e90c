/*
 * Defines the app globals and the collection's lookups, all keyed through PathKey. Picture1 starts
 * as a white 32 x 32 canvas, and CurSoft starts as an empty record.
 */
#include "library/softinfo.h"

SoftCollection SoftInfos;
std::shared_ptr<softInfoCls> CurSoft = std::make_shared<softInfoCls>();
ImageList ImageList1;
QImage Picture1 = [] {
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}();

void SoftCollection::add(std::shared_ptr<softInfoCls> record)
{
    PathKey key{record->Key};
    // A key already held keeps its first record, and the later one is dropped.
    if (!records_.contains(key))
        records_.insert(key, std::move(record));
}

const softInfoCls* SoftCollection::find(const QString& key) const
{
    auto it = records_.constFind(PathKey{key});
    return it == records_.cend() ? nullptr : it->get();
}

void NewCurSoft() { CurSoft = std::make_shared<softInfoCls>(); }

bool HasKey(const SoftCollection& collection, const QString& key) { return collection.contains(key); }
