// A backup's record: read whole or refused. What is read names only files of
// its own folder, each once, and writes back to a record that reads the same.
#include "backup/backuprecord.h"
#include "device/devicename.h"
#include "fuzzsupport.h"

#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const BackupRecord record = parseBackupRecord(bytesOf(data, size));
    // A record that is not read must be a refusal that gives a reason and names no files.
    if (!record.read()) {
        require(record.state == BackupRecord::State::Refused && !record.problem.isEmpty(), "a refusal says why");
        require(record.entries.isEmpty(), "a refused record names no file");
        return 0;
    }
    QSet<QString> seen;
    for (const RecordEntry& entry : record.entries) {
        // Only plain device names are allowed, and the record's own file name may not appear as an
        // entry.
        require(isPlainDeviceName(entry.name) && entry.name != kRecordName, "a name is a file of the folder");
        require(!seen.contains(entry.name), "each name once");
        seen.insert(entry.name);
        // An entry with no sum has a size of -1; an entry with a sum has a 64-character sum and a
        // size of 0 or more.
        require(entry.sum.isEmpty() ? entry.size == -1 : entry.size >= 0 && entry.sum.size() == 64,
                "a sum comes with its size");
    }
    require(record.entries.size() <= kMaxRecordFiles, "no more files than a record may hold");
    // A record without a valid time is written back with the epoch, so the time can still be
    // compared after the rewrite.
    const QDateTime made = record.made.isValid() ? record.made : QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    const BackupRecord again = parseBackupRecord(serializeBackupRecord(made, record.entries));
    require(again.read(), "a record written from what was read reads");
    // The rewritten record is read as version 2.
    require(again.version == 2 && again.made == made, "it keeps the time");
    QSet<QString> names;
    for (const RecordEntry& entry : again.entries) {
        // Entries are matched by name, so the rewrite may put them in a different order.
        const RecordEntry* before = record.find(entry.name);
        require(before && before->size == entry.size && before->sum == entry.sum, "every file as it was");
        names.insert(entry.name);
    }
    // Each rewritten entry is found in the original, and the two name sets are equal, so no file
    // was added or dropped.
    require(names == seen, "the same files");
    return 0;
}
