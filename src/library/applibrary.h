#pragma once
// Every app loaded from the favourites and the base directory, with its icon,
// by app key compared without regard to case.
#include "common/nocasekey.h"
#include "library/apprecord.h"

#include <QHash>

class AppLibrary {
public:
    // Keeps the record; a key already held keeps its first record. False then.
    bool add(AppRecord record);
    // The same, with the record's key already folded: a scan folds each key once.
    bool add(const PathKey& key, AppRecord record);
    const AppRecord* find(const QString& key) const;
    bool contains(const QString& key) const { return !key.isEmpty() && records_.contains(PathKey{key}); }
    bool contains(const PathKey& key) const { return !key.text.isEmpty() && records_.contains(key); }
    QImage icon(const QString& key) const;
    qsizetype size() const { return records_.size(); }
    void clear() { records_.clear(); }

private:
    QHash<PathKey, AppRecord> records_;
};
