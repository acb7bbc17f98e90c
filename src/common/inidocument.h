#pragma once
// An INI file held as its raw CP932 lines plus an index of its sections and keys.
// Lines that an edit does not touch are written back byte for byte.
#include <QByteArray>
#include <QHash>
#include <QString>

#include "common/nocasekey.h"

#include <optional>
#include <utility>
#include <vector>

// The first occurrence of each name. Info files hold a handful of names, read
// in order; the settings file may hold a thousand, found through a hash built
// once a list grows past a few.
template <typename V>
class NameIndex {
public:
    // false when the name is already there (the first one stays).
    bool insert(const IniName& name, V value)
    {
        if (find(name))
            return false;
        items_.emplace_back(name, std::move(value));
        if (items_.size() > kLinear) {
            if (hash_.isEmpty())
                for (size_t i = 0; i + 1 < items_.size(); ++i)
                    hash_.insert(items_[i].first, i);
            hash_.insert(name, items_.size() - 1);
        }
        return true;
    }
    V* find(const IniName& name) { return const_cast<V*>(std::as_const(*this).find(name)); }
    const V* find(const IniName& name) const
    {
        if (!hash_.isEmpty()) {
            auto it = hash_.constFind(name);
            return it == hash_.cend() ? nullptr : &items_[*it].second;
        }
        for (const auto& item : items_)
            if (item.first == name)
                return &item.second;
        return nullptr;
    }
    V& last() { return items_.back().second; }
    void reserve(size_t count) { items_.reserve(count); }
    // Each name with its value, in the order first met.
    const std::vector<std::pair<IniName, V>>& items() const { return items_; }

private:
    static constexpr size_t kLinear = 16;
    std::vector<std::pair<IniName, V>> items_;
    QHash<IniName, size_t> hash_;
};

class IniDocument {
public:
    static constexpr qsizetype kMaxValueBytes = 255;

    static IniDocument parse(const QByteArray& bytes);

    // The value of the first matching section and key (names compared ignoring
    // ASCII case), trimmed, unquoted, cut to 255 bytes and at a NUL; nullopt when absent.
    std::optional<QString> value(const QString& section, const QString& key) const;
    // Every key of the section with the value value() gives for it, in file
    // order; empty when the section is absent.
    std::vector<std::pair<QString, QString>> values(const QString& section) const;

    // Whether a name or value comes back as given once written: no line
    // breaks, no character without a CP932 form; no NUL in a name; a key that
    // is not empty, with no "=" in it, no blanks around it, nor one that would
    // read as a section or a comment; a section name that its "[...]" line
    // gives back (so no "]"). A value is judged as it is stored (storedValue).
    static bool canWriteSection(const QString& section);
    static bool canWriteKey(const QString& key);
    static bool canWriteValue(const QString& value);
    // What of a value is stored: the text before its first NUL, all that
    // Windows' profile functions take of a string. One that is empty then is
    // no value.
    static QString storedValue(const QString& value);

    // Each returns true when the document changed; setValue refuses (false)
    // what cannot be written as given, and stores the value as storedValue gives it.
    bool setValue(const QString& section, const QString& key, const QString& value);
    bool removeKey(const QString& section, const QString& key);
    bool removeSection(const QString& section);
    // Many keys of one section in one step: each is set as setValue sets it,
    // an empty stored value removes the key; each key at most once. Nothing changes
    // when one of them cannot be written as given (see canWrite). Keys new to
    // the section follow its last line in the order given.
    bool setValues(const QString& section, const std::vector<std::pair<QString, QString>>& values);
    // Whether setValues takes every one of these values.
    static bool canWrite(const QString& section, const std::vector<std::pair<QString, QString>>& values);

    QByteArray serialize() const;

    // Names compared as the profile functions do: ASCII letters without case.
    static bool sameName(const QString& a, const QString& b) { return IniName{a} == IniName{b}; }

private:
    enum class Eol : unsigned char { None, Lf, CrLf, Cr };  // None: an unterminated last line
    // A line read from the file points into the file's bytes; a line the
    // program wrote is one of owned_. A settings file may hold a million
    // lines: a line is kept small, and its key and value are read from its
    // text when asked for rather than held decoded.
    struct Line {
        qsizetype offset = 0;
        int length = 0;
        int owned = -1;  // index into owned_, or -1 for a line of the file
        Eol eol = Eol::CrLf;
    };
    Line newLine(QByteArray text);
    QByteArrayView textOf(const Line& line) const
    {
        return line.owned < 0 ? QByteArrayView(source_).sliced(line.offset, line.length)
                              : QByteArrayView(owned_[static_cast<size_t>(line.owned)]);
    }
    QByteArrayView textOf(int line) const { return textOf(lines_[static_cast<size_t>(line)]); }
    struct Section {
        int header = 0;
        int lastContent = 0;  // last non-blank line belonging to the section
        // The line of each key's first occurrence, in file order, and the
        // same lines ordered by their key's hash for lookups.
        std::vector<int> entries;
        std::vector<std::pair<size_t, int>> byHash;
    };

    void reindex();
    void compactOwned();
    void indexEntries(Section& section, std::vector<std::pair<size_t, int>>&& keyed) const;
    // A value as the file gives it back: trimmed, unquoted, cut to 255 bytes and at a NUL.
    static QString valueAsRead(QByteArrayView raw);
    // The key and the value part of a key line ("key=value").
    QByteArrayView keyOf(int line) const;
    QString valueOf(int line) const;
    QString decodeValue(int line) const;
    // The line's text changed in place: its decoded value follows.
    void lineChanged(int line);
    // A key line given new text in its place, keeping its line end.
    void replaceLine(int at, QByteArray text);
    // The line of the key's first occurrence in the section, or -1.
    int findEntry(const Section& section, const QString& key) const;
    const Section* findSection(const QString& section) const;
    void terminateLine(int index);

    QByteArray source_;
    QByteArray leader_;         // a UTF-8 byte-order mark before the first line
    QByteArray trailer_;        // an end-of-file mark after the last line
    Eol newEol_ = Eol::CrLf;    // how lines the program adds end
    std::vector<Line> lines_;
    std::vector<QByteArray> owned_;

public:
    // How many texts of lines the program wrote the document holds (for tests).
    size_t ownedTexts() const { return owned_.size(); }

private:
    // Each key line's value decoded once, for a file of a few thousand lines
    // (info files, a usual settings file) read many times; empty for a larger
    // one, whose values are decoded when asked for.
    std::vector<QString> decoded_;
    NameIndex<Section> sections_;
};
