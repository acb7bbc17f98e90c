#include "common/archive.h"

#include "common/cp932.h"
#include "common/paths.h"
#include "common/search.h"

#include <QFile>
#include <QtEndian>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <clocale>
#include <limits>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef _WIN32
#include <locale.h>
#endif

namespace {

// A file or folder of the unpacked app that could not be written, with the system's reason.
UnpackResult writeFailed(const QString& relative)
{
    return {UnpackError::WriteFailed, relative, QString::fromLocal8Bit(std::strerror(errno))};
}

constexpr size_t kBlock = 64 * 1024;

// libarchive converts CP932 names to the thread's locale: make it UTF-8 for as
// long as an archive is read, on this thread only.
class Utf8LocaleScope {
public:
    Utf8LocaleScope()
    {
#ifndef _WIN32
        // Made once and kept: every examination opens several readers.
        static const locale_t utf8 = newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        if (utf8)
            previous_ = uselocale(utf8);
#endif
    }
    ~Utf8LocaleScope()
    {
#ifndef _WIN32
        if (previous_)
            uselocale(previous_);
#endif
    }
    Utf8LocaleScope(const Utf8LocaleScope&) = delete;
    Utf8LocaleScope& operator=(const Utf8LocaleScope&) = delete;

private:
#ifndef _WIN32
    locale_t previous_ = static_cast<locale_t>(nullptr);
#endif
};

// The archive file from an offset on: an LZH archive behind a self-extractor's stub.
struct OffsetFile {
    int fd = -1;
    qint64 start = 0;
    std::array<char, kBlock> buffer;  // filled by each read; not cleared, one is made per candidate
};

la_ssize_t readFrom(struct archive*, void* data, const void** buffer)
{
    auto* file = static_cast<OffsetFile*>(data);
    *buffer = file->buffer.data();
    return ::read(file->fd, file->buffer.data(), file->buffer.size());
}

la_int64_t seekIn(struct archive*, void* data, la_int64_t offset, int whence)
{
    auto* file = static_cast<OffsetFile*>(data);
    off_t at = whence == SEEK_SET ? ::lseek(file->fd, static_cast<off_t>(file->start + offset), SEEK_SET)
                                  : ::lseek(file->fd, static_cast<off_t>(offset), whence);
    return at < 0 ? ARCHIVE_FATAL : at - file->start;
}

la_int64_t skipIn(struct archive* a, void* data, la_int64_t request)
{
    auto* file = static_cast<OffsetFile*>(data);
    off_t here = ::lseek(file->fd, 0, SEEK_CUR);
    off_t end = ::lseek(file->fd, 0, SEEK_END);
    if (here < 0 || end < 0)
        return 0;
    off_t to = std::min<off_t>(end, here + static_cast<off_t>(request));
    return seekIn(a, data, to - file->start, SEEK_SET) < 0 ? 0 : to - here;
}

int closeFile(struct archive*, void* data)
{
    auto* file = static_cast<OffsetFile*>(data);
    if (file->fd >= 0)
        ::close(file->fd);
    delete file;
    return ARCHIVE_OK;
}

struct ArchiveDeleter {
    void operator()(struct archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<struct archive, ArchiveDeleter>;

ArchivePtr newReader(ArchiveFormat format)
{
    ArchivePtr a(archive_read_new());
    if (!a)
        return nullptr;
    archive_read_support_filter_none(a.get());
    int supported = format == ArchiveFormat::Lzh ? archive_read_support_format_lha(a.get())
                                                 : archive_read_support_format_zip_seekable(a.get());
    if (supported != ARCHIVE_OK)
        return nullptr;
    // Names written on Japanese Windows; ZIP names marked as UTF-8 stay as they are.
    archive_read_set_options(a.get(), "hdrcharset=CP932");
    return a;
}

// An archive opened and its first header read: the reader stands at the first entry.
struct Opened {
    ArchivePtr reader;
    struct archive_entry* first = nullptr;
};

std::optional<Opened> openAt(const QString& path, ArchiveFormat format, qint64 offset)
{
    ArchivePtr a = newReader(format);
    if (!a)
        return std::nullopt;
    const QByteArray name = encodeFileName(path);
    int opened = ARCHIVE_FATAL;
    if (offset == 0) {
        opened = archive_read_open_filename(a.get(), name.constData(), kBlock);
    } else {
        auto* file = new OffsetFile;
        file->fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        file->start = offset;
        if (file->fd < 0 || ::lseek(file->fd, offset, SEEK_SET) < 0) {
            closeFile(nullptr, file);
            return std::nullopt;
        }
        archive_read_set_read_callback(a.get(), readFrom);
        archive_read_set_skip_callback(a.get(), skipIn);
        archive_read_set_seek_callback(a.get(), seekIn);
        archive_read_set_close_callback(a.get(), closeFile);
        archive_read_set_callback_data(a.get(), file);
        opened = archive_read_open1(a.get());
    }
    if (opened != ARCHIVE_OK)
        return std::nullopt;
    struct archive_entry* entry = nullptr;
    int header = archive_read_next_header(a.get(), &entry);
    if (header != ARCHIVE_OK && header != ARCHIVE_WARN)
        return std::nullopt;
    return Opened{std::move(a), entry};
}

// The first bytes of a file, where LZH headers are looked for: sized by the
// file, as a read of the whole limit would take 8 MiB for every small file
// that is no archive.
QByteArray lzhSearchBytes(const QString& path)
{
    constexpr qint64 kSearchBytes = 8 * 1024 * 1024;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(std::min(kSearchBytes, file.size())) : QByteArray();
}

// Where a method mark ("-lh?-", "-lz?-", "-pm?-") stands two bytes into a
// header whose level byte is 0, 1 or 2: the marks' positions, at most max.
std::vector<qsizetype> lzhMethodMarks(const QByteArray& bytes, size_t max)
{
    std::vector<qsizetype> found;
    for (qsizetype p = 2; p + 18 < bytes.size() && found.size() < max; ++p) {
        if (bytes[p] != '-' || bytes[p + 4] != '-')
            continue;
        const QByteArrayView kind = QByteArrayView(bytes).sliced(p + 1, 2);
        const char level = bytes[p + 18];
        if ((kind == "lh" || kind == "lz" || kind == "pm") && (level == 0 || level == 1 || level == 2))
            found.push_back(p);
    }
    return found;
}

// Where LZH headers may begin after a self-extractor's stub: the marks of
// the methods the reader takes a header of ("-lh?-", "-lz?-").
std::vector<qint64> lzhHeaderCandidates(const QString& path)
{
    constexpr size_t kMaxCandidates = 64;
    const QByteArray bytes = lzhSearchBytes(path);
    std::vector<qint64> found;
    for (const qsizetype p : lzhMethodMarks(bytes, kMaxCandidates))
        if (p > 2 && bytes[p + 1] == 'l')
            found.push_back(p - 2);
    return found;
}

std::optional<Opened> openArchive(const QString& path, ArchiveFormat format)
{
    if (std::optional<Opened> opened = openAt(path, format, 0))
        return opened;
    // libarchive looks for an LZH behind a stub only so far, and gives up at a
    // stray header mark inside the stub: look on ourselves.
    if (format == ArchiveFormat::Lzh)
        for (qint64 start : lzhHeaderCandidates(path))
            if (std::optional<Opened> opened = openAt(path, format, start))
                return opened;
    return std::nullopt;
}

QString entryName(struct archive_entry* entry)
{
    QString name;
    if (const char* utf8 = archive_entry_pathname_utf8(entry))
        name = QString::fromUtf8(utf8);
    else if (const char* raw = archive_entry_pathname(entry))
        name = cp932::decode(QByteArray(raw));
    // Decoded, a "\" is a separator and never half of a double-byte character.
    name.replace(u'\\', u'/');
    return name;
}

ArchiveEntry describe(struct archive_entry* entry, ArchiveFormat format)
{
    ArchiveEntry e;
    e.name = entryName(entry);
    if (format == ArchiveFormat::Lzh)
        e.name = archives::lzhRootedName(e.name);
    const bool link = archive_entry_hardlink(entry) != nullptr;
    e.isFile = !link && archive_entry_filetype(entry) == AE_IFREG;
    e.isFolder = !link && archive_entry_filetype(entry) == AE_IFDIR;
    e.size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;
    return e;
}

// Makes each folder of rel below root; every one must be a real folder, never a link.
bool makeFolders(const QString& root, const QStringList& parts)
{
    QString at = root;
    for (const QString& part : parts) {
        at += u'/' + part;
        const QByteArray name = encodeFileName(at);
        struct stat st {};
        if (::lstat(name.constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return false;
            continue;
        }
        if (::mkdir(name.constData(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

bool writeAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

}  // namespace

namespace archives {

bool readsFormat(ArchiveFormat format) { return newReader(format) != nullptr; }

std::optional<qint64> zipEntryCount(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The end record (22 bytes and a comment of up to 65,535) closes the file.
    constexpr qint64 kTail = 22 + 65535 + 20;
    const qint64 from = std::max<qint64>(0, file.size() - kTail);
    file.seek(from);
    const QByteArray tail = file.read(file.size() - from);
    const qsizetype end = tail.lastIndexOf(QByteArrayView("PK\x05\x06", 4));
    if (end < 0 || tail.size() - end < 22)
        return std::nullopt;
    const auto* bytes = reinterpret_cast<const uchar*>(tail.constData());
    // A central directory larger than what comes before its end record is no ZIP's.
    if (qFromLittleEndian<quint32>(bytes + end + 12) > static_cast<quint64>(from + end))
        return std::nullopt;
    const qint64 count = qFromLittleEndian<quint16>(bytes + end + 10);
    if (count != 0xFFFF)
        return count;
    // ZIP64: a locator right before the end record, the ZIP64 end record before that.
    const qsizetype locator = end - 20;
    if (locator < 0 || QByteArrayView(tail).sliced(locator, 4) != QByteArrayView("PK\x06\x07", 4))
        return count;
    const qint64 record = from + locator - 56;
    if (record < 0 || !file.seek(record))
        return count;
    const QByteArray zip64 = file.read(56);
    if (zip64.size() < 56 || !zip64.startsWith(QByteArrayView("PK\x06\x06", 4)))
        return count;
    return static_cast<qint64>(
        std::min<quint64>(qFromLittleEndian<quint64>(zip64.constData() + 32), std::numeric_limits<qint64>::max()));
}

std::optional<ArchiveListing> list(const QString& path, ArchiveFormat format, int maxEntries)
{
    Utf8LocaleScope locale;
    std::optional<Opened> opened;
    if (format == ArchiveFormat::Zip && maxEntries >= 0) {
        // The ZIP reader takes in the whole central directory at once: a count
        // beyond the limit is refused before it does.
        if (const std::optional<qint64> count = zipEntryCount(path); count && *count > maxEntries) {
            ArchiveListing listing;
            listing.tooMany = true;
            return listing;
        }
    }
    opened = openArchive(path, format);
    if (!opened)
        return std::nullopt;
    ArchiveListing listing;
    struct archive* a = opened->reader.get();
    struct archive_entry* entry = opened->first;
    while (true) {
        if (maxEntries >= 0 && listing.entries.size() >= maxEntries) {
            listing.tooMany = true;
            break;
        }
        listing.entries.append(describe(entry, format));
        archive_read_data_skip(a);
        int header = archive_read_next_header(a, &entry);
        if (header == ARCHIVE_EOF)
            break;
        if (header != ARCHIVE_OK && header != ARCHIVE_WARN) {
            listing.complete = false;
            break;
        }
    }
    return listing;
}

std::optional<QString> findFirst(const ArchiveListing& listing, const QString& pattern)
{
    for (const ArchiveEntry& entry : listing.entries) {
        if (!entry.isFile)
            continue;
        const QString name = entry.name.mid(entry.name.lastIndexOf(u'/') + 1);
        if (matchWildcard(pattern, name))
            return entry.name;
    }
    return std::nullopt;
}

QString lzhRootedName(const QString& entryName)
{
    QString name = entryName;
    name.replace(u'\\', u'/');
    return name.startsWith(u'/') && !name.startsWith(QLatin1String("//")) ? name.mid(1) : name;
}

std::optional<QString> unreadableLzhMethod(const QString& path)
{
    static const QStringList readable = {QStringLiteral("-lh0-"), QStringLiteral("-lh5-"), QStringLiteral("-lh6-"),
                                         QStringLiteral("-lh7-"), QStringLiteral("-lhd-")};
    const QByteArray bytes = lzhSearchBytes(path);
    for (const qsizetype p : lzhMethodMarks(bytes, std::numeric_limits<size_t>::max()))
        if (const QString method = QString::fromLatin1(bytes.mid(p, 5)); !readable.contains(method))
            return method;
    return std::nullopt;
}

QString safeRelativePath(const QString& entryName)
{
    QString name = entryName;
    name.replace(u'\\', u'/');
    if (name.startsWith(u'/') || (name.size() >= 2 && name[1] == u':'))
        return {};
    QStringList parts;
    for (const QString& part : name.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..") || part.contains(QChar(u'\0')))
            return {};
        parts << part;
    }
    return parts.join(u'/');
}

QString libraryVersion() { return QString::fromLatin1(archive_version_details()).section(u' ', 1, 1); }

UnpackResult unpackInto(const QString& path, ArchiveFormat format, const QString& folder, const UnpackLimits& limits,
                        Progress& progress, qint64 totalEntries)
{
    progress.setTotals(totalEntries, 0);
    Utf8LocaleScope locale;
    std::optional<Opened> opened = openArchive(path, format);
    if (!opened)
        return {UnpackError::NotAnArchive, path};
    struct archive* a = opened->reader.get();
    struct archive_entry* entry = opened->first;
    std::vector<char> block(kBlock);
    int entries = 0;
    qint64 total = 0;
    while (true) {
        const ArchiveEntry e = describe(entry, format);
        if (++entries > limits.maxEntries)
            return {UnpackError::TooManyEntries, e.name};
        if (!e.isFile && !e.isFolder)
            return {UnpackError::LinkOrSpecial, e.name};
        const QString relative = safeRelativePath(e.name);
        if (relative.isEmpty() && !(e.isFolder && !e.name.contains(QLatin1String(".."))))
            return {UnpackError::UnsafeName, e.name};
        if (progress.stopRequested())
            return {UnpackError::Stopped, e.name};
        progress.startItem(e.name);
        QStringList parts = relative.split(u'/', Qt::SkipEmptyParts);
        if (e.isFolder) {
            if (!makeFolders(folder, parts))
                return writeFailed(relative);
        } else {
            const QString file = parts.takeLast();
            if (!makeFolders(folder, parts))
                return writeFailed(relative);
            const QString target = folder + u'/' + relative;
            int fd = ::open(encodeFileName(target).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                            0644);
            if (fd < 0)
                return writeFailed(relative);
            UnpackResult failed;
            while (true) {
                la_ssize_t n = archive_read_data(a, block.data(), block.size());
                if (n == 0)
                    break;
                if (n < 0) {  // a CRC error comes as a warning: the file is not what was packed
                    failed = {UnpackError::Damaged, e.name};
                    // A method the reader does not decode is no damage: named as what it is.
                    const QString why = QString::fromUtf8(archive_error_string(a));
                    const QString marker = QStringLiteral("compression method ");
                    if (const qsizetype at = why.indexOf(marker); format == ArchiveFormat::Lzh && at >= 0)
                        failed = {UnpackError::UnsupportedMethod, why.mid(at + marker.size(), 5)};
                    break;
                }
                total += n;
                if (total > limits.maxBytes) {
                    failed = {UnpackError::TooLarge, e.name};
                    break;
                }
                if (!writeAll(fd, block.data(), n)) {
                    failed = writeFailed(relative);
                    break;
                }
            }
            if (::close(fd) != 0 && failed.ok())
                failed = writeFailed(relative);
            if (!failed.ok())
                return failed;
        }
        progress.finishItem();
        int header = archive_read_next_header(a, &entry);
        if (header == ARCHIVE_EOF)
            return {};
        if (header != ARCHIVE_OK && header != ARCHIVE_WARN)
            return {UnpackError::Damaged, e.name};
    }
}

}  // namespace archives
