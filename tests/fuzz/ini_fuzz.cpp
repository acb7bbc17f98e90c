// The settings-file engine: a parsed file serialises to the same bytes; one
// put leaves every other line byte for byte and reads back as stored, from
// memory and from the file written.
#include "common/cp932.h"
#include "common/inidocument.h"
#include "fuzzsupport.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

QByteArray trimmedBlanks(QByteArray bytes)
{
    while (!bytes.isEmpty() && (bytes.front() == ' ' || bytes.front() == '\t'))
        bytes.remove(0, 1);
    while (!bytes.isEmpty() && (bytes.back() == ' ' || bytes.back() == '\t'))
        bytes.chop(1);
    return bytes;
}

// What a read gives for a value written as these bytes.
QString readBackOf(const QByteArray& written)
{
    QByteArray value = trimmedBlanks(written);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.sliced(1, value.size() - 2);
    return cp932::decode(cp932::truncate(value, IniDocument::kMaxValueBytes));
}

bool survivesCp932(const QString& text) { return cp932::decode(cp932::encode(text)) == text; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const QString section = cp932::decode(QByteArray::fromStdString(input.ConsumeRandomLengthString(16)));
    const QString key = cp932::decode(QByteArray::fromStdString(input.ConsumeRandomLengthString(16)));
    const QString value = cp932::decode(QByteArray::fromStdString(input.ConsumeRandomLengthString(300)));
    const std::string rest = input.ConsumeRemainingBytesAsString();
    const QByteArray file = QByteArray::fromStdString(rest);

    IniDocument doc = IniDocument::parse(file);
    require(doc.serialize() == file, "a parsed file serialises to its own bytes");

    // A value is stored up to its first NUL; one empty then is a removal, not a put.
    const QString stored = IniDocument::storedValue(value);
    if (stored.isEmpty())
        return 0;
    const bool writable = IniDocument::canWriteSection(section) && IniDocument::canWriteKey(key) &&
                          IniDocument::canWriteValue(value);
    const bool changed = doc.setValue(section, key, value);
    if (!writable) {
        require(!changed, "what cannot be written is refused");
        return 0;
    }
    const QByteArray after = doc.serialize();
    // Untouched lines survive: what the put took away from the file lies within one line.
    qsizetype prefix = 0;
    while (prefix < file.size() && prefix < after.size() && file[prefix] == after[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < file.size() - prefix && suffix < after.size() - prefix &&
           file[file.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    const QByteArray removed = file.sliced(prefix, file.size() - prefix - suffix);
    require(!removed.contains('\n') && !removed.contains('\r'), "untouched lines survive byte for byte");

    if (survivesCp932(section) && survivesCp932(key) && survivesCp932(stored)) {
        const QString expected = readBackOf(cp932::encode(stored));
        require(doc.value(section, key) == expected, "a value put reads back");
        require(IniDocument::parse(after).value(section, key) == expected, "a value put reads back from the file");
    }
    return 0;
}
