#include "common/inidocument.h"

#include "common/cp932.h"
#include "common/texts.h"

#include <algorithm>
#include <cstring>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Position of ch in text from `from`, stepping over double-byte characters so a
// trail byte that happens to equal ch is never taken for it.
qsizetype findSingleByte(QByteArrayView text, char ch, qsizetype from = 0)
{
    for (qsizetype i = from; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == static_cast<unsigned char>(ch))
            return i;
        if (cp932::isLeadByte(c))
            ++i;
    }
    return -1;
}

QByteArrayView trimmed(QByteArrayView text, qsizetype from, qsizetype to)
{
    while (from < to && isBlank(text[from]))
        ++from;
    while (to > from && isBlank(text[to - 1]))
        --to;
    return text.sliced(from, to - from);
}

QByteArrayView unquoted(QByteArrayView value)
{
    if (value.size() >= 2) {
        char first = value.front();
        if ((first == '"' || first == '\'') && value.back() == first)
            return value.sliced(1, value.size() - 2);
    }
    return value;
}

QString decoded(QByteArrayView bytes) { return cp932::decode(bytes.data(), bytes.size()); }

bool isBlankLine(QByteArrayView text)
{
    for (char c : text)
        if (!isBlank(c))
            return false;
    return true;
}

// Section name of a "[name]" line, or nullopt for any other line. The name
// runs to the first "]", as Windows reads it: "[A]B]" is the section "A", and
// what follows the "]" is no part of it.
std::optional<QByteArrayView> sectionName(QByteArrayView text)
{
    qsizetype start = 0;
    while (start < text.size() && isBlank(text[start]))
        ++start;
    if (start >= text.size() || text[start] != '[')
        return std::nullopt;
    qsizetype close = findSingleByte(text, ']', start + 1);
    return trimmed(text, start + 1, close < 0 ? text.size() : close);
}

QString trimmedName(const QString& name)
{
    qsizetype from = 0;
    qsizetype to = name.size();
    while (from < to && (name[from] == u' ' || name[from] == u'\t'))
        ++from;
    while (to > from && (name[to - 1] == u' ' || name[to - 1] == u'\t'))
        --to;
    // A name with nothing to trim, the usual case, is shared rather than copied.
    return from == 0 && to == name.size() ? name : name.sliced(from, to - from);
}

bool holdsLineBreak(const QString& text) { return text.contains(u'\r') || text.contains(u'\n'); }

// A name with a NUL would be cut there by Windows, naming another section or key.
bool holdsNul(const QString& text) { return text.contains(QChar(u'\0')); }

}  // namespace

// All of a string that Windows' profile functions see.
QString IniDocument::storedValue(const QString& value) { return upToFirstNul(value); }

bool IniDocument::canWriteSection(const QString& section)
{
    if (holdsLineBreak(section) || holdsNul(section))
        return false;
    const QByteArray line = "[" + cp932::encode(section) + "]";
    std::optional<QByteArrayView> name = sectionName(line);
    return name && IniName{decoded(*name)} == IniName{trimmedName(section)};
}

bool IniDocument::canWriteKey(const QString& key)
{
    if (holdsLineBreak(key) || holdsNul(key) || !cp932::holds(key))
        return false;
    const QByteArray encoded = cp932::encode(key);
    // Blanks around a key are not part of it once read; Windows never finds an empty key.
    QByteArrayView name = trimmed(encoded, 0, encoded.size());
    return !name.isEmpty() && name.size() == encoded.size() && findSingleByte(encoded, '=') < 0 &&
           !name.startsWith('[') && !name.startsWith(';');
}

bool IniDocument::canWriteValue(const QString& value)
{
    const QString stored = storedValue(value);
    return !holdsLineBreak(stored) && cp932::holds(stored);
}

IniDocument IniDocument::parse(const QByteArray& bytes)
{
    IniDocument doc;
    doc.source_ = bytes;
    // An end-of-file mark left by old editors belongs to no line.
    qsizetype size = bytes.size();
    if (size > 0 && bytes[size - 1] == '\x1A')
        --size;
    doc.trailer_ = bytes.sliced(size);
    doc.lines_.reserve(static_cast<size_t>(std::count(bytes.cbegin(), bytes.cend(), '\n') + 1));
    const char* data = bytes.constData();
    qsizetype pos = 0;
    // A byte-order mark that editors put before a file's first line belongs to
    // no line: the first section is found after it, and it is kept when written.
    if (bytes.startsWith("\xEF\xBB\xBF") && size >= 3) {
        doc.leader_ = bytes.first(3);
        pos = 3;
    }
    bool styleKnown = false;
    bool seenCrLf = false;
    while (pos < size) {
        // A line ends with CR LF, LF or a lone CR.
        const void* lf = std::memchr(data + pos, '\n', static_cast<size_t>(size - pos));
        const void* cr = std::memchr(data + pos, '\r', static_cast<size_t>(size - pos));
        qsizetype end = lf ? static_cast<const char*>(lf) - data : size;
        if (cr && static_cast<const char*>(cr) - data < end)
            end = static_cast<const char*>(cr) - data;
        Line line;
        line.offset = pos;
        line.length = static_cast<int>(end - pos);
        if (end >= size) {
            line.eol = Eol::None;
            pos = size;
        } else if (data[end] == '\r' && end + 1 < size && data[end + 1] == '\n') {
            line.eol = Eol::CrLf;
            pos = end + 2;
        } else {
            line.eol = data[end] == '\r' ? Eol::Cr : Eol::Lf;
            pos = end + 1;
        }
        // Lines we add end with CR LF, unless the file's own never do.
        seenCrLf = seenCrLf || line.eol == Eol::CrLf;
        if (!styleKnown && line.eol != Eol::None) {
            doc.newEol_ = line.eol;
            styleKnown = true;
        }
        doc.lines_.push_back(std::move(line));
    }
    if (seenCrLf)
        doc.newEol_ = Eol::CrLf;
    doc.reindex();
    return doc;
}

IniDocument::Line IniDocument::newLine(QByteArray text)
{
    owned_.push_back(std::move(text));
    return Line{0, 0, static_cast<int>(owned_.size() - 1), newEol_};
}

namespace {

bool isAscii(QByteArrayView text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// The hash IniName gives the key's text, without decoding a plain ASCII key.
size_t keyHash(QByteArrayView key)
{
    if (!isAscii(key))
        return IniName::hashOf(decoded(key));
    size_t h = 0x9e3779b97f4a7c15ULL;
    for (char c : key)
        h = (h ^ nocase::Ascii::fold(static_cast<char16_t>(c))) * 0x100000001b3ULL;
    return h;
}

bool sameKey(QByteArrayView key, const QString& name)
{
    if (!isAscii(key))
        return IniName{decoded(key)} == IniName{name};
    if (key.size() != name.size())
        return false;
    for (qsizetype i = 0; i < key.size(); ++i)
        if (nocase::Ascii::fold(static_cast<char16_t>(key[i])) != nocase::Ascii::fold(name[i].unicode()))
            return false;
    return true;
}

bool sameKey(QByteArrayView a, QByteArrayView b)
{
    if (isAscii(a) && isAscii(b))
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return nocase::Ascii::fold(static_cast<char16_t>(x)) == nocase::Ascii::fold(static_cast<char16_t>(y));
               });
    return IniName{decoded(a)} == IniName{decoded(b)};
}

}  // namespace

QByteArrayView IniDocument::keyOf(int line) const
{
    const QByteArrayView text = textOf(line);
    return trimmed(text, 0, findSingleByte(text, '='));
}

QString IniDocument::decodeValue(int line) const
{
    const QByteArrayView text = textOf(line);
    return valueAsRead(text.sliced(findSingleByte(text, '=') + 1));
}

QString IniDocument::valueOf(int line) const
{
    return decoded_.empty() ? decodeValue(line) : decoded_[static_cast<size_t>(line)];
}

void IniDocument::lineChanged(int line)
{
    if (!decoded_.empty())
        decoded_[static_cast<size_t>(line)] = decodeValue(line);
}

void IniDocument::indexEntries(Section& section, std::vector<std::pair<size_t, int>>&& keyed) const
{
    // The first occurrence of each key: among equal hashes the earliest line
    // comes first, and a later line with the same key is left out.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<size_t, int>> kept;
    kept.reserve(keyed.size());
    for (size_t i = 0; i < keyed.size(); ++i) {
        bool repeated = false;
        for (size_t j = kept.size(); j > 0 && kept[j - 1].first == keyed[i].first && !repeated; --j)
            repeated = sameKey(keyOf(kept[j - 1].second), keyOf(keyed[i].second));
        if (!repeated)
            kept.push_back(keyed[i]);
    }
    section.entries.clear();
    section.entries.reserve(kept.size());
    for (const auto& entry : kept)
        section.entries.push_back(entry.second);
    std::sort(section.entries.begin(), section.entries.end());
    section.byHash = std::move(kept);
}

void IniDocument::compactOwned()
{
    // Lines replaced by edits leave their text behind: a document edited
    // many times over (one kept for a whole session) keeps only what its
    // lines still use. Called once an edit's lines are all in place.
    size_t used = 0;
    for (const Line& line : lines_)
        used += line.owned >= 0 ? 1 : 0;
    if (owned_.size() > 2 * used + 64) {
        std::vector<QByteArray> kept;
        kept.reserve(used);
        for (Line& line : lines_) {
            if (line.owned >= 0) {
                kept.push_back(std::move(owned_[static_cast<size_t>(line.owned)]));
                line.owned = static_cast<int>(kept.size() - 1);
            }
        }
        owned_ = std::move(kept);
    }
}

void IniDocument::reindex()
{
    compactOwned();
    sections_ = {};
    sections_.reserve(4);
    Section* current = nullptr;  // null before the first section and inside ignored duplicates
    std::vector<std::pair<size_t, int>> keyed;
    const auto finish = [&] {
        if (current)
            indexEntries(*current, std::move(keyed));
        keyed = {};
    };
    for (int i = 0; i < static_cast<int>(lines_.size()); ++i) {
        const QByteArrayView text = textOf(i);
        if (auto name = sectionName(text)) {
            finish();
            IniName folded{decoded(*name)};
            current = sections_.insert(folded, Section{i, i, {}, {}}) ? &sections_.last() : nullptr;
            continue;
        }
        if (!current || isBlankLine(text))
            continue;
        current->lastContent = i;
        const qsizetype eq = findSingleByte(text, '=');
        if (eq >= 0)
            keyed.emplace_back(keyHash(trimmed(text, 0, eq)), i);
    }
    finish();
    constexpr size_t kDecodedAhead = 4096;
    decoded_.clear();
    if (lines_.size() <= kDecodedAhead) {
        decoded_.resize(lines_.size());
        for (const auto& section : sections_.items())
            for (const int line : section.second.entries)
                decoded_[static_cast<size_t>(line)] = decodeValue(line);
    }
}

QString IniDocument::valueAsRead(QByteArrayView raw)
{
    QByteArrayView value = unquoted(trimmed(raw, 0, raw.size()));
    value = value.first(cp932::truncatedSize(value, kMaxValueBytes));
    // A NUL in the file ends the value, as it ends the string Windows gives back.
    if (const qsizetype nul = value.indexOf('\0'); nul >= 0)
        value = value.first(nul);
    return decoded(value);
}

const IniDocument::Section* IniDocument::findSection(const QString& section) const
{
    return sections_.find(IniName{trimmedName(section)});
}

int IniDocument::findEntry(const Section& section, const QString& key) const
{
    const size_t hash = IniName::hashOf(key);
    auto it = std::lower_bound(section.byHash.cbegin(), section.byHash.cend(), hash,
                               [](const auto& entry, size_t h) { return entry.first < h; });
    for (; it != section.byHash.cend() && it->first == hash; ++it)
        if (sameKey(keyOf(it->second), key))
            return it->second;
    return -1;
}

std::optional<QString> IniDocument::value(const QString& section, const QString& key) const
{
    const Section* s = findSection(section);
    if (!s)
        return std::nullopt;
    const int line = findEntry(*s, key);
    if (line < 0)
        return std::nullopt;
    return valueOf(line);
}

std::vector<std::pair<QString, QString>> IniDocument::values(const QString& section) const
{
    std::vector<std::pair<QString, QString>> out;
    if (const Section* s = findSection(section)) {
        out.reserve(s->entries.size());
        for (const int line : s->entries)
            out.emplace_back(decoded(keyOf(line)), valueOf(line));
    }
    return out;
}

void IniDocument::terminateLine(int index)
{
    Line& line = lines_[static_cast<size_t>(index)];
    if (line.eol == Eol::None)
        line.eol = newEol_;
}

void IniDocument::replaceLine(int at, QByteArray text)
{
    Eol eol = lines_[static_cast<size_t>(at)].eol;
    // On the file's unterminated last line a value ending in the end-of-file
    // mark would lose it when the file is read again: the line gets its end.
    if (eol == Eol::None && trailer_.isEmpty() && text.endsWith('\x1A'))
        eol = newEol_;
    lines_[static_cast<size_t>(at)] = newLine(std::move(text));
    lines_[static_cast<size_t>(at)].eol = eol;
    lineChanged(at);
}

bool IniDocument::setValue(const QString& section, const QString& key, const QString& given)
{
    if (!canWriteSection(section) || !canWriteKey(key) || !canWriteValue(given))
        return false;
    const QString value = storedValue(given);
    QByteArray encodedValue = cp932::encode(value);
    const Section* s = findSection(section);
    if (!s) {
        if (!lines_.empty())
            terminateLine(static_cast<int>(lines_.size()) - 1);
        lines_.push_back(newLine("[" + cp932::encode(section) + "]"));
        lines_.push_back(newLine(cp932::encode(key) + "=" + encodedValue));
        reindex();
        return true;
    }
    if (const int at = findEntry(*s, key); at >= 0) {
        const QByteArrayView text = textOf(at);
        qsizetype eq = findSingleByte(text, '=');
        QByteArray replaced = trimmed(text, 0, eq).toByteArray() + "=" + encodedValue;
        if (replaced == text)
            return false;
        replaceLine(at, std::move(replaced));
        compactOwned();
        return true;  // the line stays where it was: the index holds
    } else {
        int after = s->lastContent;
        terminateLine(after);
        lines_.insert(lines_.begin() + after + 1, newLine(cp932::encode(key) + "=" + encodedValue));
    }
    reindex();
    return true;
}

bool IniDocument::canWrite(const QString& section, const std::vector<std::pair<QString, QString>>& values)
{
    for (const auto& [key, value] : values)
        if (!storedValue(value).isEmpty() && (!canWriteSection(section) || !canWriteKey(key) || !canWriteValue(value)))
            return false;
    return true;
}

bool IniDocument::setValues(const QString& section, const std::vector<std::pair<QString, QString>>& values)
{
    if (!canWrite(section, values))
        return false;
    const Section* s = findSection(section);
    bool changed = false;
    std::vector<Line> added;
    std::vector<bool> dropped;
    for (const auto& [key, given] : values) {
        const QString value = storedValue(given);
        const int at = s ? findEntry(*s, key) : -1;
        if (at < 0) {
            if (!value.isEmpty())
                added.push_back(newLine(cp932::encode(key) + "=" + cp932::encode(value)));
            continue;
        }
        if (value.isEmpty()) {
            if (dropped.empty())
                dropped.resize(lines_.size(), false);
            dropped[static_cast<size_t>(at)] = true;
            changed = true;
            continue;
        }
        const QByteArrayView text = textOf(at);
        const qsizetype eq = findSingleByte(text, '=');
        QByteArray replaced = trimmed(text, 0, eq).toByteArray() + "=" + cp932::encode(value);
        if (replaced == text)
            continue;
        // The line stays where it is: the index holds, the value is read from the new text.
        replaceLine(at, std::move(replaced));
        changed = true;
    }
    if (added.empty() && dropped.empty()) {
        compactOwned();
        return changed;
    }
    if (!added.empty()) {
        changed = true;
        if (!s) {
            if (!lines_.empty())
                terminateLine(static_cast<int>(lines_.size()) - 1);
            lines_.push_back(newLine("[" + cp932::encode(section) + "]"));
            lines_.insert(lines_.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
        } else {
            const int after = s->lastContent;
            terminateLine(after);
            lines_.insert(lines_.begin() + after + 1, std::make_move_iterator(added.begin()),
                          std::make_move_iterator(added.end()));
            if (!dropped.empty())
                dropped.insert(dropped.begin() + after + 1, added.size(), false);
        }
    }
    if (!dropped.empty()) {
        // Every dropped line lies before the added ones: one pass keeps the rest in order.
        size_t kept = 0;
        for (size_t i = 0; i < lines_.size(); ++i)
            if (i >= dropped.size() || !dropped[i])
                lines_[kept++] = std::move(lines_[i]);
        lines_.resize(kept);
    }
    reindex();
    return true;
}

bool IniDocument::removeKey(const QString& section, const QString& key)
{
    const Section* s = findSection(section);
    if (!s)
        return false;
    const int at = findEntry(*s, key);
    if (at < 0)
        return false;
    lines_.erase(lines_.begin() + at);
    reindex();
    return true;
}

bool IniDocument::removeSection(const QString& section)
{
    const Section* s = findSection(section);
    if (!s)
        return false;
    int first = s->header;
    int last = first + 1;
    while (last < static_cast<int>(lines_.size()) && !sectionName(textOf(last)))
        ++last;
    lines_.erase(lines_.begin() + first, lines_.begin() + last);
    reindex();
    return true;
}

QByteArray IniDocument::serialize() const
{
    qsizetype total = 0;
    for (const Line& line : lines_)
        total += textOf(line).size() + 2;
    QByteArray out;
    out.reserve(total + leader_.size());
    out += leader_;
    for (const Line& line : lines_) {
        out += textOf(line);
        switch (line.eol) {
        case Eol::CrLf: out += "\r\n"; break;
        case Eol::Lf: out += '\n'; break;
        case Eol::Cr: out += '\r'; break;
        case Eol::None: break;
        }
    }
    out += trailer_;
    return out;
}
