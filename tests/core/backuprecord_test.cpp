// A backup's record is read whole or refused: never read as a shorter one.
#include "backup/backuprecord.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

#include <sys/stat.h>

namespace {

const QByteArray kSumA = QByteArray(64, 'a');
const QByteArray kSumB = QByteArray(64, 'B');

QByteArray line(const QByteArray& name, const QByteArray& size, const QByteArray& sum)
{
    return name + '\t' + size + '\t' + sum + '\n';
}

// A record as this version writes it, of a.pex and b.dat.
QByteArray goodRecord()
{
    return "mokuren-backup\t2\nmade\t2026-12-14T04:00:00.000Z\n" + line("a.pex", "10", kSumA) +
           line("b.dat", "0", kSumB) + "end\t2\n";
}

}  // namespace

TEST(BackupRecord, WrittenRecordsReadBackWhole)
{
    const QDateTime made(QDate(2026, 12, 14), QTime(13, 0, 0, 250), Qt::OffsetFromUTC, 9 * 3600);
    const QList<RecordEntry> entries = {{"z.dat", 3, kSumA}, {"A.pex", 10, kSumA}, {"old.dat", -1, {}}, {"z.dat", 9, kSumB}};
    const BackupRecord record = parseBackupRecord(serializeBackupRecord(made, entries));
    ASSERT_TRUE(record.read()) << record.problem.toStdString();
    EXPECT_EQ(record.version, 2);
    EXPECT_EQ(record.made, made);  // the same moment, kept in UTC
    EXPECT_EQ(record.made.timeSpec(), Qt::UTC);
    EXPECT_EQ(record.names(), (QStringList{"A.pex", "old.dat", "z.dat"}));  // name order, the first of a name wins
    ASSERT_NE(record.find("z.dat"), nullptr);
    EXPECT_EQ(record.find("z.dat")->size, 3);
    EXPECT_TRUE(record.find("old.dat")->sum.isEmpty());
}

// What earlier versions wrote stays readable: names alone, or names with sizes
// and sums; an empty record is an empty device's.
TEST(BackupRecord, OlderRecordsStayReadable)
{
    const struct {
        const char* what;
        QByteArray bytes;
        QStringList names;
        bool summed;
    } cases[] = {
        {"names alone", "a.pex\nb.dat\n", {"a.pex", "b.dat"}, false},
        {"with sums", line("a.pex", "10", kSumA) + line("b.dat", "2", kSumB), {"a.pex", "b.dat"}, true},
        {"empty", "", {}, false},
        {"through Windows", QByteArray(line("a.pex", "10", kSumA) + line("b.dat", "2", kSumB)).replace("\n", "\r\n"),
         {"a.pex", "b.dat"}, true},
    };
    for (const auto& c : cases) {
        const BackupRecord record = parseBackupRecord(c.bytes);
        ASSERT_TRUE(record.read()) << c.what << ": " << record.problem.toStdString();
        EXPECT_EQ(record.version, 1) << c.what;
        EXPECT_FALSE(record.made.isValid()) << c.what;
        EXPECT_EQ(record.names(), c.names) << c.what;
        for (const RecordEntry& entry : record.entries)
            EXPECT_EQ(entry.sum.isEmpty(), !c.summed) << c.what;
    }
    // A copy through Windows of this version's record reads the same as the original.
    const BackupRecord crlf = parseBackupRecord(QByteArray(goodRecord()).replace("\n", "\r\n"));
    ASSERT_TRUE(crlf.read()) << crlf.problem.toStdString();
    EXPECT_EQ(crlf.names(), (QStringList{"a.pex", "b.dat"}));
    EXPECT_EQ(crlf.find("b.dat")->sum, QByteArray(64, 'b'));
}

// Every damage that once read as a shorter record, or as none, is refused and named.
TEST(BackupRecord, ADamagedRecordIsRefusedNotReadShorter)
{
    const QByteArray good = goodRecord();
    const QByteArray v1 = line("a.pex", "10", kSumA) + line("b.dat", "2", kSumB);
    const struct {
        const char* what;
        QByteArray bytes;
        const char* said;
    } cases[] = {
        {"cut mid-line", good.first(good.indexOf("b.dat") + 8), "途中で切れています"},
        {"cut at a line end", good.first(good.indexOf("end\t")), "記録の終わりがありません"},
        {"an older record cut mid-line", v1.first(v1.size() - 10), "途中で切れています"},
        {"an absolute path", line("/etc/passwd", "1", kSumA), "このフォルダのファイル名ではありません"},
        {"a parent folder", line("..", "1", kSumA), "このフォルダのファイル名ではありません"},
        {"a path below", line("sub/a.pex", "1", kSumA), "このフォルダのファイル名ではありません"},
        {"a Windows path", line("..\\a.pex", "1", kSumA), "このフォルダのファイル名ではありません"},
        {"the record itself", line(".mokuren-backup", "1", kSumA), "このフォルダのファイル名ではありません"},
        {"a line twice", v1 + line("a.pex", "10", kSumA), "同じファイルが二度あります"},
        {"a line of two fields", "a.pex\t10\n", "ファイルの行の形ではありません"},
        {"a size that is no number", line("a.pex", "-1", kSumA), "サイズが数ではありません"},
        {"a short sum", line("a.pex", "1", QByteArray(63, 'a')), "SHA-256"},
        {"a NUL in a name", line(QByteArray("a\0b", 3), "1", kSumA), "制御文字があります"},
        {"an escape in a name", line("a\x1b[2Jb", "1", kSumA), "制御文字があります"},
        {"bytes that are not UTF-8", line("\xff\xfe", "1", kSumA), "UTF-8"},
        {"a count that does not match", QByteArray(good).replace("end\t2", "end\t1"), "ファイルの数が合いません"},
        {"a line after the end", good + line("c.dat", "1", kSumA), "記録の終わりの後に行があります"},
        {"no time", QByteArray(good).replace("made\t2026-12-14T04:00:00.000Z\n", ""), "作成日時"},
        {"a time without its zone", QByteArray(good).replace(".000Z", ".000"), "作成日時が読めません"},
        {"a newer form", QByteArray(good).replace("backup\t2", "backup\t3"), "読めない形です"},
        {"too large", QByteArray(kMaxRecordBytes + 1, 'a'), "大きすぎます"},
    };
    for (const auto& c : cases) {
        const BackupRecord record = parseBackupRecord(c.bytes);
        EXPECT_EQ(record.state, BackupRecord::State::Refused) << c.what;
        EXPECT_TRUE(record.problem.contains(QString::fromUtf8(c.said))) << c.what << ": " << record.problem.toStdString();
        EXPECT_TRUE(record.entries.isEmpty()) << c.what;
    }
}

// Only a regular file is read: a pipe there never ends a read, a link is not
// what a backup wrote; a missing record is no record.
TEST(BackupRecord, OnlyARegularFileIsReadAsTheRecord)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + "/";
    EXPECT_EQ(readBackupRecord(folder).state, BackupRecord::State::Missing);

    writeBytes(folder + kRecordName, goodRecord());
    const BackupRecord read = readBackupRecord(folder);
    ASSERT_TRUE(read.read()) << read.problem.toStdString();
    EXPECT_EQ(read.names(), (QStringList{"a.pex", "b.dat"}));

    QFile::remove(folder + kRecordName);
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + kRecordName).constData(), 0600), 0);
    // No writer ever opens the pipe: a blocking read would never return.
    const BackupRecord pipe = readBackupRecord(folder);
    EXPECT_EQ(pipe.state, BackupRecord::State::Refused);
    EXPECT_TRUE(pipe.problem.contains(QStringLiteral("通常のファイルではありません"))) << pipe.problem.toStdString();

    QFile::remove(folder + kRecordName);
    writeBytes(folder + "elsewhere", goodRecord());
    ASSERT_TRUE(QFile::link(folder + "elsewhere", folder + kRecordName));
    EXPECT_EQ(readBackupRecord(folder).state, BackupRecord::State::Refused);

    // A sparse file far larger than any record is refused without reading it.
    QFile::remove(folder + kRecordName);
    QFile huge(folder + kRecordName);
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(239) << 20));
    huge.close();
    const BackupRecord large = readBackupRecord(folder);
    EXPECT_EQ(large.state, BackupRecord::State::Refused);
    EXPECT_TRUE(large.problem.contains(QStringLiteral("大きすぎます"))) << large.problem.toStdString();
}
