/*
 * Parses, reads and writes the .mokuren-backup record that lists a backup folder's files.
 * readBackupRecord loads the bytes after type and size checks and hands them to parseBackupRecord;
 * emptyOnlyWhenAlone then judges an empty version-1 result against the folder's contents. Each
 * failed check returns a Refused record with a reason at once, never a partial list.
 * serializeBackupRecord builds version-2 text, which writeBackupRecord passes to replaceEntry.
 */
#include "backup/backuprecord.h"

#include "common/paths.h"
#include "common/replacefile.h"
#include "device/devicename.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

#ifndef _WIN32
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const QByteArray kMagic = QByteArrayLiteral("mokuren-backup");
const QByteArray kMade = QByteArrayLiteral("made");
const QByteArray kEnd = QByteArrayLiteral("end");
// Only this version has a header. A header naming another number is refused, and a record without
// a header keeps version 1.
constexpr int kVersion = 2;

BackupRecord refused(const QString& problem)
{
    BackupRecord record;
    record.state = BackupRecord::State::Refused;
    record.problem = problem;
    return record;
}

// Requires non-empty ASCII digits, no more than longest of them. Nine digits stay within int for
// toInt, and fifteen stay within qint64 for sizes; a sign or a space fails.
bool isDigits(const QByteArray& text, int longest)
{
    return !text.isEmpty() && text.size() <= longest &&
           std::all_of(text.cbegin(), text.cend(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isHexSum(const QByteArray& text)
{
    return text.size() == 64 && std::all_of(text.cbegin(), text.cend(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

// Why a line's text cannot be a record line: not UTF-8, or control bytes
// (a tab only separates fields).
QString textProblem(const QByteArray& line)
{
    // A tab inside a name would be read as a field separator, so every control byte but tab is
    // refused, as is DEL.
    for (const char c : line)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F)
            return QStringLiteral("制御文字があります");
    // Bytes that are not valid UTF-8 decode to replacement characters, so the round trip differs
    // from the input exactly when the line is not UTF-8.
    if (QString::fromUtf8(line).toUtf8() != line)
        return QStringLiteral("UTF-8の文字ではありません");
    return {};
}

// An empty record is an older version's of an empty device, whose folder
// holds nothing else; beside files, it is a record cut to nothing.
BackupRecord emptyOnlyWhenAlone(BackupRecord record, const QString& folder)
{
    // Only an empty version-1 record is judged; Refused, Missing and non-empty results pass
    // through unchanged.
    if (!record.read() || record.version != 1 || !record.entries.isEmpty())
        return record;
    const QDir dir(folder);
    // Hidden and system entries count too. The record, staging folders and real subfolders are
    // skipped, but a link to a folder is not, so it alone turns the empty record into a cut one.
    for (const QFileInfo& entry :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted))
        if (entry.fileName() != kRecordName && !entry.fileName().startsWith(kStagingPrefix) &&
            (!entry.isDir() || entry.isSymLink()))
            return refused(QStringLiteral("空です（途中で切れています）"));
    return record;
}

QString lineProblem(qsizetype index, const QString& why) { return QStringLiteral("%1 行目: %2").arg(index + 1).arg(why); }

}  // namespace

QStringList BackupRecord::names() const
{
    QStringList all;
    for (const RecordEntry& entry : entries)
        all << entry.name;
    return all;
}

const RecordEntry* BackupRecord::find(const QString& name) const
{
    for (const RecordEntry& entry : entries)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

BackupRecord parseBackupRecord(const QByteArray& bytes)
{
    if (bytes.size() > kMaxRecordBytes)
        return refused(QStringLiteral("大きすぎます（%1 バイトまでです）").arg(kMaxRecordBytes));
    BackupRecord record;
    record.state = BackupRecord::State::Read;
    if (bytes.isEmpty())
        return record;  // an older version's record of an empty device
    // A missing final newline means the record was cut mid-line. Dropping that newline before
    // splitting avoids an empty last line: "a\nb\n" becomes "a" and "b".
    if (!bytes.endsWith('\n'))
        return refused(QStringLiteral("最後の行が途中で切れています"));
    QList<QByteArray> lines = bytes.first(bytes.size() - 1).split('\n');
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);  // a copy through Windows
    qsizetype at = 0;
    bool ended = false;
    // The first line decides the form. Magic plus one field makes a version-2 header; anything
    // else is read as the first file line of a version-1 record.
    const QList<QByteArray> head = lines.front().split('\t');
    if (head.size() == 2 && head[0] == kMagic) {
        if (!isDigits(head[1], 9))
            return refused(lineProblem(0, QStringLiteral("版が数ではありません")));
        record.version = head[1].toInt();
        if (record.version != kVersion)
            return refused(QStringLiteral("この版のMOKURENでは読めない形です（版 %1）").arg(record.version));
        const QList<QByteArray> made = lines.size() > 1 ? lines[1].split('\t') : QList<QByteArray>();
        if (made.size() != 2 || made[0] != kMade)
            return refused(lineProblem(1, QStringLiteral("作成日時の行がありません")));
        record.made = QDateTime::fromString(QString::fromLatin1(made[1]), Qt::ISODateWithMs);
        if (!record.made.isValid() || record.made.timeSpec() != Qt::UTC)
            return refused(lineProblem(1, QStringLiteral("作成日時が読めません")));
        at = 2;
    }
    QSet<QString> seen;
    for (; at < lines.size(); ++at) {
        const QByteArray& line = lines[at];
        if (ended)
            return refused(lineProblem(at, QStringLiteral("記録の終わりの後に行があります")));
        if (const QString why = textProblem(line); !why.isEmpty())
            return refused(lineProblem(at, why));
        const QList<QByteArray> fields = line.split('\t');
        // The end line counts only in version 2; in a version-1 record, "end<TAB>3" falls through
        // and is refused for having two fields. Its count must equal the entries read, so
        // "end<TAB>3" after two file lines means a line was lost.
        if (record.version >= kVersion && fields.size() == 2 && fields[0] == kEnd) {
            if (!isDigits(fields[1], 9) || fields[1].toLongLong() != record.entries.size())
                return refused(lineProblem(at, QStringLiteral("ファイルの数が合いません（記録は途中で切れています）")));
            ended = true;
            continue;
        }
        // One field is a name alone; three are name, size and sum.
        if (fields.size() != 1 && fields.size() != 3)
            return refused(lineProblem(at, QStringLiteral("ファイルの行の形ではありません")));
        RecordEntry entry;
        entry.name = QString::fromUtf8(fields[0]);
        // A name is one file in this folder: never a path, "." or "..", nor the record itself.
        if (!isPlainDeviceName(entry.name) || entry.name == kRecordName || entry.name.startsWith(kStagingPrefix))
            return refused(lineProblem(at, QStringLiteral("このフォルダのファイル名ではありません: ") + visibleName(entry.name)));
        if (seen.contains(entry.name))
            return refused(lineProblem(at, QStringLiteral("同じファイルが二度あります: ") + visibleName(entry.name)));
        seen.insert(entry.name);
        if (fields.size() == 3) {
            if (!isDigits(fields[1], 15))
                return refused(lineProblem(at, QStringLiteral("サイズが数ではありません")));
            if (!isHexSum(fields[2]))
                return refused(lineProblem(at, QStringLiteral("SHA-256 が64桁の16進数ではありません")));
            entry.size = fields[1].toLongLong();
            entry.sum = fields[2].toLower();
        }
        // The count is checked before appending, so 32767 entries pass and a 32768th refuses the
        // whole record.
        if (record.entries.size() >= kMaxRecordFiles)
            return refused(QStringLiteral("ファイルが多すぎます（%1 個までです）").arg(kMaxRecordFiles));
        record.entries << entry;
    }
    if (record.version >= kVersion && !ended)
        return refused(QStringLiteral("記録の終わりがありません（途中で切れています）"));
    return record;
}

BackupRecord readBackupRecord(const QString& folder)
{
    const QString path = withTrailingSeparator(folder) + kRecordName;
#ifndef _WIN32
    // Without blocking: a pipe put there must not hold the reader for ever.
    const int fd = ::open(encodeFileName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    // A missing file gives the default Missing record. O_NOFOLLOW turns a link into ELOOP, which
    // is reported as a link.
    if (fd < 0) {
        if (errno == ENOENT)
            return {};
        if (errno == ELOOP)
            return refused(QStringLiteral("リンクです（バックアップが書いたファイルではありません）"));
        return refused(QStringLiteral("読み込めません（%1）").arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    struct stat info {};
    // fstat checks the descriptor already opened rather than looking the path up again, so a pipe
    // or device is refused before any read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return refused(QStringLiteral("通常のファイルではありません"));
    }
    if (info.st_size > kMaxRecordBytes) {
        ::close(fd);
        return refused(QStringLiteral("大きすぎます（%1 バイトまでです）").arg(kMaxRecordBytes));
    }
    QByteArray bytes;
    bytes.resize(static_cast<qsizetype>(info.st_size) + 1);
    qsizetype got = 0;
    // One byte more than it said: a file still growing is refused as too large, not cut.
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int code = errno;
            ::close(fd);
            return refused(QStringLiteral("読み込めません（%1）").arg(QString::fromLocal8Bit(std::strerror(code))));
        }
        if (n == 0)
            break;
        got += n;
        // For example, a file reported as 99 bytes that keeps growing reads 100 bytes, then up to
        // 200, and so on. Once the buffer reaches the limit plus one and fills, the loop ends and
        // the parser refuses the bytes as too large.
        if (got == bytes.size() && bytes.size() <= kMaxRecordBytes)
            bytes.resize(std::min<qsizetype>(bytes.size() * 2, kMaxRecordBytes + 1));
    }
    ::close(fd);
    bytes.resize(got);
    return emptyOnlyWhenAlone(parseBackupRecord(bytes), folder);
#else
    const QFileInfo info(path);
    // A dangling link does not exist yet is still a link, so it is refused rather than reported
    // missing.
    if (!info.exists() && !info.isSymLink())
        return {};
    if (info.isSymLink() || !info.isFile())
        return refused(QStringLiteral("通常のファイルではありません"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refused(QStringLiteral("読み込めません（%1）").arg(file.errorString()));
    // Reading at most one byte over the limit lets the parser refuse an oversized file without
    // loading all of it.
    return emptyOnlyWhenAlone(parseBackupRecord(file.read(kMaxRecordBytes + 1)), folder);
#endif
}

QByteArray serializeBackupRecord(const QDateTime& made, QList<RecordEntry> entries)
{
    // The stable sort keeps identical names in their given order, so the duplicate check below
    // writes the earliest one.
    std::stable_sort(entries.begin(), entries.end(), [](const RecordEntry& a, const RecordEntry& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    QByteArray text = kMagic + '\t' + QByteArray::number(kVersion) + '\n';
    text += kMade + '\t' + made.toUTC().toString(Qt::ISODateWithMs).toLatin1() + '\n';
    QSet<QString> written;
    for (const RecordEntry& entry : entries) {
        if (written.contains(entry.name))
            continue;  // the first of a name wins
        written.insert(entry.name);
        text += entry.name.toUtf8();
        // An entry without a sum is written as its name alone, the one-field form, even in a
        // version-2 record.
        if (!entry.sum.isEmpty())
            text += '\t' + QByteArray::number(entry.size) + '\t' + entry.sum;
        text += '\n';
    }
    text += kEnd + '\t' + QByteArray::number(written.size()) + '\n';
    return text;
}

bool writeBackupRecord(const QString& folder, const QDateTime& made, const QList<RecordEntry>& entries, QString* why)
{
    return replaceEntry(withTrailingSeparator(folder) + kRecordName, serializeBackupRecord(made, entries), why);
}
