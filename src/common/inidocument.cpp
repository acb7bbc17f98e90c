#include "common/inidocument.h"

#include "common/cp932.h"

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

// The last position of ch in text, stepping over double-byte characters.
qsizetype findLastSingleByte(QByteArrayView text, char ch, qsizetype from)
{
    qsizetype found = -1;
    for (qsizetype at = findSingleByte(text, ch, from); at >= 0; at = findSingleByte(text, ch, at + 1))
        found = at;
    return found;
}

// Section name of a "[name]" line, or nullopt for any other line. The name
// runs to the last "]": "[A]B]" is the section "A]B".
std::optional<QByteArrayView> sectionName(QByteArrayView text)
{
    qsizetype start = 0;
    while (start < text.size() && isBlank(text[start]))
        ++start;
    if (start >= text.size() || text[start] != '[')
        return std::nullopt;
    qsizetype close = findLastSingleByte(text, ']', start + 1);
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

}  // namespace

bool IniDocument::canWriteSection(const QString& section)
{
    if (holdsLineBreak(section))
        return false;
    const QByteArray line = "[" + cp932::encode(section) + "]";
    std::optional<QByteArrayView> name = sectionName(line);
    return name && IniName{decoded(*name)} == IniName{trimmedName(section)};
}

bool IniDocument::canWriteKey(const QString& key)
{
    if (holdsLineBreak(key) || !cp932::holds(key))
        return false;
    const QByteArray encoded = cp932::encode(key);
    // Blanks around a key are not part of it once read.
    QByteArrayView name = trimmed(encoded, 0, encoded.size());
    return name.size() == encoded.size() && findSingleByte(encoded, '=') < 0 && !name.startsWith('[') &&
           !name.startsWith(';');
}

bool IniDocument::canWriteValue(const QString& value) { return !holdsLineBreak(value) && cp932::holds(value); }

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
        line.length = end - pos;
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

void IniDocument::reindex()
{
    sections_ = {};
    sections_.reserve(4);
    Section* current = nullptr;  // null before the first section and inside ignored duplicates
    for (int i = 0; i < static_cast<int>(lines_.size()); ++i) {
        const QByteArrayView text = textOf(lines_[static_cast<size_t>(i)]);
        if (auto name = sectionName(text)) {
            IniName folded{decoded(*name)};
            if (sections_.insert(folded, Section{i, i, {}})) {
                current = &sections_.last();
                current->entries.reserve(4);  // an info file's sections hold a handful of keys
            }
            else
                current = nullptr;
            continue;
        }
        if (!current || isBlankLine(text))
            continue;
        current->lastContent = i;
        qsizetype eq = findSingleByte(text, '=');
        if (eq < 0)
            continue;
        IniName key{decoded(trimmed(text, 0, eq))};
        if (current->entries.find(key))
            continue;
        current->entries.insert(std::move(key), Entry{i, valueAsRead(text.sliced(eq + 1))});
    }
}

QString IniDocument::valueAsRead(QByteArrayView raw)
{
    QByteArrayView value = unquoted(trimmed(raw, 0, raw.size()));
    return decoded(value.first(cp932::truncatedSize(value, kMaxValueBytes)));
}

const IniDocument::Section* IniDocument::findSection(const QString& section) const
{
    return sections_.find(IniName{trimmedName(section)});
}

std::optional<QString> IniDocument::value(const QString& section, const QString& key) const
{
    const Section* s = findSection(section);
    if (!s)
        return std::nullopt;
    const Entry* entry = s->entries.find(IniName{key});
    if (!entry)
        return std::nullopt;
    return entry->value;
}

std::vector<std::pair<QString, QString>> IniDocument::values(const QString& section) const
{
    std::vector<std::pair<QString, QString>> out;
    if (const Section* s = findSection(section)) {
        out.reserve(s->entries.items().size());
        for (const auto& [name, entry] : s->entries.items())
            out.emplace_back(name.text, entry.value);
    }
    return out;
}

void IniDocument::terminateLine(int index)
{
    Line& line = lines_[static_cast<size_t>(index)];
    if (line.eol == Eol::None)
        line.eol = newEol_;
}

bool IniDocument::setValue(const QString& section, const QString& key, const QString& value)
{
    if (!canWriteSection(section) || !canWriteKey(key) || !canWriteValue(value))
        return false;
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
    const Entry* entry = s->entries.find(IniName{key});
    if (entry) {
        Line& line = lines_[static_cast<size_t>(entry->line)];
        const QByteArrayView text = textOf(line);
        qsizetype eq = findSingleByte(text, '=');
        QByteArray replaced = trimmed(text, 0, eq).toByteArray() + "=" + encodedValue;
        if (replaced == text)
            return false;
        Eol eol = line.eol;
        line = newLine(replaced);
        line.eol = eol;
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
        if (!value.isEmpty() && (!canWriteSection(section) || !canWriteKey(key) || !canWriteValue(value)))
            return false;
    return true;
}

bool IniDocument::setValues(const QString& section, const std::vector<std::pair<QString, QString>>& values)
{
    if (!canWrite(section, values))
        return false;
    Section* s = const_cast<Section*>(findSection(section));
    bool changed = false;
    std::vector<Line> added;
    std::vector<bool> dropped;
    for (const auto& [key, value] : values) {
        Entry* entry = s ? s->entries.find(IniName{key}) : nullptr;
        if (!entry) {
            if (!value.isEmpty())
                added.push_back(newLine(cp932::encode(key) + "=" + cp932::encode(value)));
            continue;
        }
        if (value.isEmpty()) {
            if (dropped.empty())
                dropped.resize(lines_.size(), false);
            dropped[static_cast<size_t>(entry->line)] = true;
            changed = true;
            continue;
        }
        Line& line = lines_[static_cast<size_t>(entry->line)];
        const QByteArrayView text = textOf(line);
        const qsizetype eq = findSingleByte(text, '=');
        const QByteArrayView keyPart = trimmed(text, 0, eq);
        QByteArray replaced = keyPart.toByteArray() + "=" + cp932::encode(value);
        if (replaced == text)
            continue;
        const qsizetype valueAt = keyPart.size() + 1;
        const Eol eol = line.eol;
        line = newLine(replaced);
        line.eol = eol;
        // Lines stay where they are: the index needs only the new value.
        entry->value = valueAsRead(QByteArrayView(line.own).sliced(valueAt));
        changed = true;
    }
    if (added.empty() && dropped.empty())
        return changed;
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
    const Entry* entry = s->entries.find(IniName{key});
    if (!entry)
        return false;
    lines_.erase(lines_.begin() + entry->line);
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
    while (last < static_cast<int>(lines_.size()) && !sectionName(textOf(lines_[static_cast<size_t>(last)])))
        ++last;
    lines_.erase(lines_.begin() + first, lines_.begin() + last);
    reindex();
    return true;
}

QByteArray IniDocument::serialize() const
{
    qsizetype total = 0;
    for (const Line& line : lines_)
        total += line.length + line.own.size() + 2;
    QByteArray out;
    out.reserve(total);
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
