#pragma once
// Profile-style access to INI files, one value per call. Threads: one thread
// only (the user-interface thread in the window); parsed files are kept in a
// program-wide cache without a lock.
#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The value of section/key in file, or def when the file, section or key is
// missing. At most 255 bytes of the value (in CP932) come back.
QString readIni(const QString& section, const QString& key, const QString& def, const QString& file);
// Every key of a section with its value as readIni gives it, in file order:
// one look for a section read whole (a long favourite).
std::vector<std::pair<QString, QString>> readIniSection(const QString& section, const QString& file);

class IniDocument;
// Many values of one file from one look at it, each as readIni gives it with
// an empty default: an info file is read for a dozen values at a time.
class IniFileReader {
public:
    explicit IniFileReader(const QString& file);
    QString value(const QString& section, const QString& key) const;

private:
    std::shared_ptr<const IniDocument> doc_;
};

// One change of a file made of many edits: they are made in memory and the
// file is written once when the change is committed, all or nothing.
class IniEdit {
public:
    explicit IniEdit(QString file) : file_(std::move(file)) {}
    // An empty value removes the key; a value is stored up to its first NUL
    // (IniDocument::storedValue), so one that starts with a NUL removes it too.
    IniEdit& set(const QString& section, const QString& key, const QString& value);
    IniEdit& removeSection(const QString& section);
    // Writes the file once. False, with the file as it was, when it could not
    // be written or one of the edits cannot be written as given.
    bool commit();

private:
    struct Step {
        QString section;
        std::vector<std::pair<QString, QString>> values;  // none: the section goes
        bool removal = false;
    };
    QString file_;
    std::vector<Step> steps_;
};

// Writes value (up to its first NUL); an empty value removes the key, no key at all removes the whole
// section. False when the write failed or when the section, key or value
// cannot be written as given (see IniDocument); the caller tells the user.
bool writeIni(const QString& section, const std::optional<QString>& key, const QString& value, const QString& file);

// Why the last write of this thread failed, in words (the system's reason
// for a file that could not be replaced); empty after one that succeeded.
QString lastIniWriteError();

// Forgets every parsed file (for tests that change files behind our back
// within one clock tick).
void clearIniCache();
