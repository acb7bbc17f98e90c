#include "common/ini.h"

#include "common/cp932.h"
#include "common/inidocument.h"
#include "common/paths.h"
#include "common/rawfile.h"
#include "common/readscope.h"
#include "common/replacefile.h"
#include "common/search.h"

#include <QFile>
#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <list>
#include <memory>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

// encoded: the path in the file system's encoding, kept with a cached file so
// that a read does not convert it again.
FileStamp stampOf(const QString& path, const QByteArray& encoded)
{
    FileStamp s;
#ifdef _WIN32
    Q_UNUSED(encoded);
    QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return s;
    s.exists = true;
    s.size = info.size();
    s.mtimeNs = info.lastModified().toMSecsSinceEpoch() * 1000000;
#else
    struct stat st {};
    Q_UNUSED(path);
    if (::stat(encoded.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return s;
    s.exists = true;
    s.size = st.st_size;
    s.mtimeNs = static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.inode = st.st_ino;
#endif
    return s;
}

FileStamp stampOf(const QString& path) { return stampOf(path, encodeFileName(path)); }

struct CachedFile {
    QString path;
    QByteArray encodedPath;
    FileStamp stamp;
    std::shared_ptr<IniDocument> doc;
    quint64 checkedIn = 0;  // the read scope that last checked the stamp
};

quint64 currentScope() { return ReadScope::active() ? ReadScope::generation() : 0; }

// A few recently used files: the settings file stays parsed while a scan reads
// thousands of small info files one after another.
class IniCache {
public:
    static constexpr size_t kCapacity = 8;

    std::shared_ptr<const IniDocument> load(const QString& path)
    {
        auto it = std::find_if(files_.begin(), files_.end(), [&](const CachedFile& f) { return f.path == path; });
        const bool cached = it != files_.end();
        const quint64 scope = currentScope();
        if (cached && scope && it->checkedIn == scope)
            return it->doc;
        if (cached) {
            if (it->encodedPath.isEmpty())
                it->encodedPath = encodeFileName(path);
            if (stampOf(path, it->encodedPath) == it->stamp) {
                it->checkedIn = scope;
                files_.splice(files_.begin(), files_, it);
                return files_.front().doc;
            }
            files_.erase(it);
        }
        // A file not yet held is opened straight away and stamped from what was
        // opened: a scan reads thousands of them once each.
        RawFile file;
        if (!file.open(path)) {
            if (stampOf(path).exists)
                return nullptr;  // there, but no file to read
            // Files made on Windows are named in any letter case.
            QString real = resolveCase(path);
            return real.isEmpty() || real == path ? nullptr : load(real);
        }
        auto doc = std::make_shared<IniDocument>(IniDocument::parse(file.readAll()));
        hold(path, file.stamp(), doc);
        return doc;
    }

    void remember(const QString& path, const FileStamp& stamp, std::shared_ptr<IniDocument> doc)
    {
        forget(path);
        hold(path, stamp, std::move(doc));
    }

    // The file's parsed document, no longer held: an edit may change it in
    // place when nobody else holds it either.
    std::shared_ptr<IniDocument> take(const QString& path)
    {
        auto it = std::find_if(files_.begin(), files_.end(), [&](const CachedFile& f) { return f.path == path; });
        if (it == files_.end())
            return nullptr;
        std::shared_ptr<IniDocument> doc = std::move(it->doc);
        files_.erase(it);
        return doc;
    }

    void forget(const QString& path)
    {
        files_.remove_if([&](const CachedFile& f) { return f.path == path; });
    }

    void clear() { files_.clear(); }

private:
    // A file not held yet; its encoded name is worked out when first needed.
    void hold(const QString& path, const FileStamp& stamp, std::shared_ptr<IniDocument> doc)
    {
        files_.push_front({path, QByteArray(), stamp, std::move(doc), currentScope()});
        if (files_.size() > kCapacity)
            files_.pop_back();
    }

    std::list<CachedFile> files_;
};

IniCache& cache()
{
    static IniCache c;
    return c;
}

thread_local QString lastWriteError;

bool writeWhole(const QString& path, const QByteArray& bytes)
{
    // A file marked read-only is left alone even where the user could replace it
    // (root, or a writable directory), as Windows refuses to write it.
    QFileInfo info(path);
    if (info.exists() && (!info.isWritable() || !(info.permissions() & QFileDevice::WriteOwner))) {
        lastWriteError = QStringLiteral("ファイルが読み取り専用です");
        return false;
    }
    return replaceFile(path, bytes, &lastWriteError);
}

}  // namespace

QString readIni(const QString& section, const QString& key, const QString& def, const QString& file)
{
    std::optional<QString> found;
    if (auto doc = cache().load(file))
        found = doc->value(section, key);
    if (found)
        return *found;
    // The default comes back without trailing blanks, as Windows gives it, and
    // is cut like any value that comes back; one that short fits whole.
    QString shown = def;
    while (!shown.isEmpty() && (shown.back() == u' ' || shown.back() == u'\t'))
        shown.chop(1);
    if (shown.size() * 2 <= IniDocument::kMaxValueBytes)
        return shown;
    return cp932::decode(cp932::truncate(cp932::encode(shown), IniDocument::kMaxValueBytes));
}

std::vector<std::pair<QString, QString>> readIniSection(const QString& section, const QString& file)
{
    if (auto doc = cache().load(file))
        return doc->values(section);
    return {};
}

IniFileReader::IniFileReader(const QString& file) : doc_(cache().load(file)) {}

QString IniFileReader::value(const QString& section, const QString& key) const
{
    if (!doc_)
        return {};
    return doc_->value(section, key).value_or(QString());
}

IniEdit& IniEdit::set(const QString& section, const QString& key, const QString& value)
{
    // Keys of one section in a row are applied together.
    if (steps_.empty() || steps_.back().removal || steps_.back().section != section)
        steps_.push_back({section, {}, false});
    steps_.back().values.emplace_back(key, value);
    return *this;
}

IniEdit& IniEdit::removeSection(const QString& section)
{
    steps_.push_back({section, {}, true});
    return *this;
}

bool IniEdit::commit()
{
    lastWriteError.clear();
    for (const Step& step : steps_)
        if (!step.removal && !IniDocument::canWrite(step.section, step.values)) {
            lastWriteError = QStringLiteral("設定ファイルに書けない名前か値です");
            return false;
        }
    // An existing file is written under the name it has on disk.
    const QString existing = resolveCase(file_);
    const QString& target = existing.isEmpty() ? file_ : existing;
    const bool exists = cache().load(target) != nullptr;  // parsed afresh when the file changed
    // Edited in place when only the cache held it (a large settings file is
    // not copied for a change of ten keys); it is dropped if the write fails.
    std::shared_ptr<IniDocument> doc = cache().take(target);
    if (!doc || doc.use_count() > 1)
        doc = std::make_shared<IniDocument>(doc ? *doc : IniDocument());
    bool changed = false;
    for (const Step& step : steps_)
        changed |= step.removal ? doc->removeSection(step.section) : doc->setValues(step.section, step.values);
    bool written = true;
    if (changed)
        written = writeWhole(target, doc->serialize());
    else if (!exists && !QFileInfo(QFileInfo(target).absolutePath()).isDir()) {
        written = false;  // nothing to remove, but nowhere to write either
        lastWriteError = QStringLiteral("フォルダがありません");
    }
    if (!written)
        return false;
    if (changed || exists)
        cache().remember(target, stampOf(target), std::move(doc));
    return true;
}

bool writeIni(const QString& section, const std::optional<QString>& key, const QString& value, const QString& file)
{
    IniEdit edit(file);
    if (key)
        edit.set(section, *key, value);
    else
        edit.removeSection(section);
    return edit.commit();
}

void clearIniCache() { cache().clear(); }

QString lastIniWriteError() { return lastWriteError; }
