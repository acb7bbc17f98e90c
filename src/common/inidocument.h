#pragma once
// An INI file held as its raw CP932 lines plus an index of its sections and keys.
// Lines that an edit does not touch are written back byte for byte.
#include <QByteArray>
#include <QHash>
#include <QString>

#include "common/nocasekey.h"
#include <optional>
#include <vector>

class IniDocument {
public:
    static constexpr qsizetype kMaxValueBytes = 255;

    static IniDocument parse(const QByteArray& bytes);

    // The value of the first matching section and key (names compared ignoring
    // ASCII case), trimmed, unquoted and cut to 255 bytes; nullopt when absent.
    std::optional<QString> value(const QString& section, const QString& key) const;

    // Each returns true when the document changed.
    bool setValue(const QString& section, const QString& key, const QString& value);
    bool removeKey(const QString& section, const QString& key);
    bool removeSection(const QString& section);

    QByteArray serialize() const;

    // Names compared as the profile functions do: ASCII letters without case.
    static bool sameName(const QString& a, const QString& b) { return IniName{a} == IniName{b}; }

private:
    enum class Eol : unsigned char { None, Lf, CrLf };  // None: an unterminated last line
    struct Line {
        QByteArray text;
        Eol eol = Eol::CrLf;
    };
    struct Entry {
        int line = 0;
        QString value;
    };
    struct Section {
        int header = 0;
        int lastContent = 0;  // last non-blank line belonging to the section
        QHash<IniName, Entry> entries;  // first occurrence of each key
    };

    void reindex();
    const Section* findSection(const QString& section) const;
    void terminateLine(int index);

    std::vector<Line> lines_;
    QHash<IniName, Section> sections_;  // first occurrence of each name
};
