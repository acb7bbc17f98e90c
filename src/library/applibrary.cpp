/*
 * Keeps app records in a hash by PathKey, case ignored: add stores a record only under a new key,
 * find and icon look it up, and listTitleOf names an app for lists.
 */
#include "library/applibrary.h"

#include "common/paths.h"

bool AppLibrary::add(AppRecord record)
{
    const PathKey key{record.key};
    return add(key, std::move(record));
}

bool AppLibrary::add(const PathKey& key, AppRecord record)
{
    // One lookup: a slot made for the key is a new key.
    const qsizetype before = records_.size();
    AppRecord& slot = records_[key];
    // Size unchanged: the key was held, and its first record stays untouched.
    if (records_.size() == before)
        return false;
    slot = std::move(record);
    return true;
}

const AppRecord* AppLibrary::find(const QString& key) const
{
    auto it = records_.constFind(PathKey{key});
    return it == records_.cend() ? nullptr : &*it;
}

QImage AppLibrary::icon(const QString& key) const
{
    const AppRecord* record = find(key);
    return record ? record->icon.image() : QImage();
}

QString listTitleOf(const AppRecord& app) { return app.title.isEmpty() ? fileNameOf(app.installFile) : app.title; }
