#pragma once
// The app record, the app collection and the icon list.
#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>

#include "common/nocasekey.h"

#include <memory>

// One app as read from its install file; filled once, then never changed.
class softInfoCls {
public:
    QString Key;       // full path of the app's executable image without its extension
    QString InstFile;  // the install file a favourite stores
    QString Title;
    QString Version;
    QString Bios;
    QString Message;
    QString Readme;
    QString Name;
    QString Url;
    QString Email;
    QString Update;
};

// Every loaded app, keyed by app key without regard to case.
class SoftCollection {
public:
    // Registers the record; a key already held keeps its first record.
    void add(std::shared_ptr<softInfoCls> record);
    const softInfoCls* find(const QString& key) const;
    bool contains(const QString& key) const { return !key.isEmpty() && records_.contains(PathKey{key}); }
    qsizetype size() const { return records_.size(); }
    void clear() { records_.clear(); }

private:
    QHash<PathKey, std::shared_ptr<softInfoCls>> records_;
};

// 32 x 32 pictures under keys compared without regard to case.
class ImageList {
public:
    void add(const QString& key, const QImage& image) { images_.insert(PathKey{key}, image); }
    QImage image(const QString& key) const { return images_.value(PathKey{key}); }
    bool contains(const QString& key) const { return images_.contains(PathKey{key}); }
    qsizetype size() const { return images_.size(); }
    void clear() { images_.clear(); }

private:
    QHash<PathKey, QImage> images_;
};

extern SoftCollection SoftInfos;
extern std::shared_ptr<softInfoCls> CurSoft;  // the record being filled
extern ImageList ImageList1;                   // app icons, keyed by app key
extern QImage Picture1;                        // where app icons are composed, 32 x 32

// A fresh empty record becomes the current one.
void NewCurSoft();
bool HasKey(const SoftCollection& collection, const QString& key);
