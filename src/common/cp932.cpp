#include "common/cp932.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <iconv.h>
#endif

namespace cp932 {
namespace {

bool isAscii(const char* data, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i)
        if (static_cast<unsigned char>(data[i]) >= 0x80)
            return false;
    return true;
}

#ifndef _WIN32
// One converter per thread and direction: opening iconv is far dearer than using it.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (cd_ != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts all of in; at every byte the target cannot take, calls onBad with
    // the remaining input and lets it say how many bytes to skip and what to emit.
    template <typename OnBad>
    QByteArray run(const char* in, size_t inLeft, OnBad onBad)
    {
        QByteArray out;
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            return out;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        out.reserve(static_cast<qsizetype>(inLeft * 2 + 8));
        char buf[4096];
        char* src = const_cast<char*>(in);
        while (inLeft > 0) {
            char* dst = buf;
            size_t outLeft = sizeof buf;
            size_t r = iconv(cd_, &src, &inLeft, &dst, &outLeft);
            out.append(buf, static_cast<qsizetype>(dst - buf));
            if (r != static_cast<size_t>(-1))
                continue;
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL: the next input cannot be converted.
            size_t skip = onBad(src, inLeft, out);
            skip = std::min(std::max<size_t>(skip, 1), inLeft);
            src += skip;
            inLeft -= skip;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

private:
    iconv_t cd_;
};

Converter& decoder()
{
    thread_local Converter c("UTF-8", "CP932");
    return c;
}

Converter& encoder()
{
    thread_local Converter c("CP932", "UTF-8");
    return c;
}

QString decodeWithConverter(const char* data, qsizetype size)
{
    QByteArray utf8 = decoder().run(data, static_cast<size_t>(size), [](const char*, size_t, QByteArray& out) {
        out.append("\xEF\xBF\xBD");  // U+FFFD
        return size_t{1};
    });
    return QString::fromUtf8(utf8);
}

// Characters looked up in tables the converter fills in, a lead byte's row the
// first time it is met: titles are decoded thousands of times in a scan, and a
// conversion through UTF-8 costs far more than a lookup. What the tables give
// is what the converter gives, byte for byte.
class DecodeTable {
public:
    DecodeTable()
    {
        for (int b = 0x80; b <= 0xFF; ++b) {
            const char byte = static_cast<char>(b);
            const QString alone = decodeWithConverter(&byte, 1);
            char16_t& entry = single_[static_cast<size_t>(b - 0x80)];
            if (alone == kReplacement)
                entry = kStartsPair;  // a lead byte, or no character at all: its row tells
            else
                entry = alone.size() == 1 ? alone[0].unicode() : kAsConverter;
        }
    }

    // nullopt where some sequence is not in the tables' terms.
    std::optional<QString> decode(const char* data, qsizetype size)
    {
        QString out(size, Qt::Uninitialized);
        char16_t* o = reinterpret_cast<char16_t*>(out.data());
        const auto* in = reinterpret_cast<const unsigned char*>(data);
        qsizetype i = 0;
        while (i < size) {
            const unsigned char c = in[i];
            if (c < 0x80) {
                *o++ = c;
                ++i;
                continue;
            }
            char16_t ch = single_[c - 0x80];
            qsizetype width = 1;
            if (ch == kStartsPair) {
                ch = i + 1 < size ? row(c)[in[i + 1]] : kNoCharacter;
                width = ch == kNoCharacter ? 1 : 2;
            }
            if (ch == kAsConverter)
                return std::nullopt;
            // A byte that starts no character stands for one replacement
            // character; what follows it is read afresh.
            *o++ = ch == kNoCharacter ? kReplacement : ch;
            i += width;
        }
        out.truncate(o - reinterpret_cast<char16_t*>(out.data()));
        return out;
    }

private:
    static constexpr char16_t kReplacement = 0xFFFD;
    static constexpr char16_t kNoCharacter = 0;
    static constexpr char16_t kStartsPair = 0xFFFE;   // noncharacters: never a result
    static constexpr char16_t kAsConverter = 0xFFFF;
    using Row = std::array<char16_t, 256>;

    const Row& row(unsigned char lead)
    {
        std::unique_ptr<Row>& row = rows_[static_cast<size_t>(lead - 0x80)];
        if (!row) {
            row = std::make_unique<Row>();
            for (int t = 0; t < 256; ++t) {
                const char pair[2] = {static_cast<char>(lead), static_cast<char>(t)};
                const QString text = decodeWithConverter(pair, 2);
                char16_t& entry = (*row)[static_cast<size_t>(t)];
                if (text.size() == 1 && text[0] != kReplacement && text[0] < kStartsPair)
                    entry = text[0].unicode();
                else if (!text.isEmpty() && text[0] == kReplacement)
                    entry = kNoCharacter;  // the lead byte alone is refused
                else
                    entry = kAsConverter;
            }
        }
        return *row;
    }

    std::array<char16_t, 128> single_{};
    std::array<std::unique_ptr<Row>, 128> rows_;
};

size_t utf8SequenceLength(unsigned char lead)
{
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}
#endif

}  // namespace

QString decode(const char* data, qsizetype size)
{
    if (size <= 0)
        return {};
    if (isAscii(data, size))
        return QString::fromLatin1(data, size);
#ifdef _WIN32
    int n = MultiByteToWideChar(932, 0, data, static_cast<int>(size), nullptr, 0);
    QString out(n, Qt::Uninitialized);
    MultiByteToWideChar(932, 0, data, static_cast<int>(size), reinterpret_cast<wchar_t*>(out.data()), n);
    return out;
#else
    thread_local DecodeTable table;
    if (std::optional<QString> text = table.decode(data, size))
        return *text;
    return decodeWithConverter(data, size);
#endif
}

#ifndef _WIN32
QString detail::decodeWithConverter(const char* data, qsizetype size)
{
    return size <= 0 ? QString() : cp932::decodeWithConverter(data, size);
}
#endif

bool holds(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return decode(encode(text)) == text;
    return true;
}

QByteArray encode(const QString& text)
{
    if (text.isEmpty())
        return {};
    bool ascii = true;
    for (QChar c : text)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return text.toLatin1();
#ifdef _WIN32
    const auto* w = reinterpret_cast<const wchar_t*>(text.utf16());
    int n = WideCharToMultiByte(932, 0, w, static_cast<int>(text.size()), nullptr, 0, "?", nullptr);
    QByteArray out(n, Qt::Uninitialized);
    WideCharToMultiByte(932, 0, w, static_cast<int>(text.size()), out.data(), n, "?", nullptr);
    return out;
#else
    QByteArray utf8 = text.toUtf8();
    return encoder().run(utf8.constData(), static_cast<size_t>(utf8.size()),
                         [](const char* src, size_t, QByteArray& out) {
                             out.append('?');
                             return utf8SequenceLength(static_cast<unsigned char>(*src));
                         });
#endif
}

qsizetype truncatedSize(QByteArrayView bytes, qsizetype maxBytes)
{
    if (bytes.size() <= maxBytes)
        return bytes.size();
    qsizetype end = 0;
    while (end < maxBytes) {
        qsizetype width = isLeadByte(static_cast<unsigned char>(bytes[end])) ? 2 : 1;
        if (end + width > maxBytes)
            break;
        end += width;
    }
    return end;
}

QByteArray truncate(const QByteArray& bytes, qsizetype maxBytes) { return bytes.left(truncatedSize(bytes, maxBytes)); }

}  // namespace cp932
