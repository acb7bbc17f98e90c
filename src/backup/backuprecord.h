#pragma once
// The record a backup keeps in its folder (".mokuren-backup"): which files a
// backup put there, each with its size and SHA-256 as it came off the device,
// and when the set was made. A record is read whole or not at all: a record
// cut short, with a line of another form, a name that leads elsewhere or a
// name twice is refused, never read as a shorter one.
//
// Its text, UTF-8 with LF line ends (CRLF read as well):
//   mokuren-backup<TAB>2
//   made<TAB>2026-12-14T04:00:00.000Z
//   NAME<TAB>SIZE<TAB>SHA256        one line a file; NAME alone from older records
//   end<TAB>COUNT                   the files above: a record without it is cut short
// A record of an older version is the file lines alone.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The record's name in the folder, and what a run's staging folders begin with.
inline const QString kRecordName = QStringLiteral(".mokuren-backup");
inline const QString kStagingPrefix = QStringLiteral(".mokuren-staging-");

// As much as a record may cost: a device's directory holds far fewer files.
inline constexpr qint64 kMaxRecordBytes = 4 << 20;
inline constexpr int kMaxRecordFiles = 32767;

struct RecordEntry {
    QString name;
    qint64 size = -1;
    QByteArray sum;  // lower-case hex; empty when an older record kept none
};

struct BackupRecord {
    enum class State {
        Missing,  // no record: a folder no backup made, or one from before records
        Read,     // read whole
        Refused,  // there but not readable as a whole record: see problem
    };
    State state = State::Missing;
    QString problem;  // why it was refused, in words
    int version = 1;
    QDateTime made;  // when the set was made (UTC); invalid when the record does not say
    QList<RecordEntry> entries;

    bool read() const { return state == State::Read; }
    QStringList names() const;
    const RecordEntry* find(const QString& name) const;
};

// The record's bytes as read from a file (parse only: no file is looked at).
BackupRecord parseBackupRecord(const QByteArray& bytes);
// The folder's record. Only a regular file is read (a pipe or device there
// would never end, a link is not what a backup wrote), and only up to kMaxRecordBytes.
BackupRecord readBackupRecord(const QString& folder);

// The record's text: entries in name order (letter case ignored), each name once.
QByteArray serializeBackupRecord(const QDateTime& made, QList<RecordEntry> entries);
// Writes the record into folder, whole or not at all; why gets the system's reason.
bool writeBackupRecord(const QString& folder, const QDateTime& made, const QList<RecordEntry>& entries,
                       QString* why = nullptr);
