#include "library/applibrary.h"

#include "common/paths.h"

bool AppLibrary::add(AppRecord record)
{
    PathKey key{record.key};
    if (records_.contains(key))
        return false;
    records_.insert(key, std::move(record));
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
