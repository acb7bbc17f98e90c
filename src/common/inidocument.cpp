#include "common/inidocument.h"

#include "common/cp932.h"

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

// Section name of a "[name]" line, or nullopt for any other line.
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

// A line break inside a name or value would split its line and let the text
// that follows pose as new keys or sections; it is written as a blank instead.
QByteArray oneLine(const QString& text)
{
    QByteArray bytes = cp932::encode(text);
    bytes.replace('\r', ' ').replace('\n', ' ');
    return bytes;
}

}  // namespace

IniDocument IniDocument::parse(const QByteArray& bytes)
{
    IniDocument doc;
    doc.source_ = bytes;
    doc.lines_.reserve(static_cast<size_t>(bytes.count('\n') + 1));
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        qsizetype nl = bytes.indexOf('\n', pos);
        Line line;
        if (nl < 0) {
            line.offset = pos;
            line.length = bytes.size() - pos;
            line.eol = Eol::None;
            pos = bytes.size();
        } else {
            qsizetype end = nl;
            line.eol = Eol::Lf;
            if (end > pos && bytes[end - 1] == '\r') {
                --end;
                line.eol = Eol::CrLf;
            }
            line.offset = pos;
            line.length = end - pos;
            pos = nl + 1;
        }
        doc.lines_.push_back(std::move(line));
    }
    doc.reindex();
    return doc;
}

void IniDocument::reindex()
{
    sections_ = {};
    Section* current = nullptr;  // null before the first section and inside ignored duplicates
    for (int i = 0; i < static_cast<int>(lines_.size()); ++i) {
        const QByteArrayView text = textOf(lines_[static_cast<size_t>(i)]);
        if (auto name = sectionName(text)) {
            IniName folded{decoded(*name)};
            if (sections_.insert(folded, Section{i, i, {}}))
                current = &sections_.last();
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
        QByteArrayView value = unquoted(trimmed(text, eq + 1, text.size()));
        current->entries.insert(std::move(key), Entry{i, decoded(value.first(cp932::truncatedSize(value, kMaxValueBytes)))});
    }
}

const IniDocument::Section* IniDocument::findSection(const QString& section) const
{
    return sections_.find(IniName{section});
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

void IniDocument::terminateLine(int index)
{
    Line& line = lines_[static_cast<size_t>(index)];
    if (line.eol == Eol::None)
        line.eol = Eol::CrLf;
}

bool IniDocument::setValue(const QString& section, const QString& key, const QString& value)
{
    QByteArray encodedValue = oneLine(value);
    const Section* s = findSection(section);
    if (!s) {
        if (!lines_.empty())
            terminateLine(static_cast<int>(lines_.size()) - 1);
        lines_.push_back(Line::owned("[" + oneLine(section) + "]"));
        lines_.push_back(Line::owned(oneLine(key) + "=" + encodedValue));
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
        line = Line::owned(replaced);
        line.eol = eol;
    } else {
        int after = s->lastContent;
        terminateLine(after);
        lines_.insert(lines_.begin() + after + 1, Line::owned(oneLine(key) + "=" + encodedValue));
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
        if (line.eol == Eol::CrLf)
            out += "\r\n";
        else if (line.eol == Eol::Lf)
            out += '\n';
    }
    return out;
}
