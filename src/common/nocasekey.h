#pragma once
// Hash keys compared without regard to letter case, without making folded
// copies: lookups happen thousands of times in a library scan.
#include <QHash>
#include <QString>

#include <utility>

namespace nocase {

// The profile functions' rule: only ASCII letters fold.
struct Ascii {
    static char16_t fold(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }
};
// File names on Windows: every letter folds.
struct Unicode {
    static char16_t fold(char16_t c) { return c < 0x80 ? Ascii::fold(c) : QChar::toCaseFolded(c); }
};

// The hash is worked out once: a key is hashed again whenever its table grows.
template <typename Rule>
struct Key {
    Key() = default;
    Key(QString t) : text(std::move(t)), hash(hashOf(text)) {}

    QString text;
    size_t hash = 0;

    static size_t hashOf(const QString& s)
    {
        size_t h = 0x9e3779b97f4a7c15ULL;
        const auto* p = reinterpret_cast<const char16_t*>(s.constData());
        for (qsizetype i = 0; i < s.size(); ++i)
            h = (h ^ Rule::fold(p[i])) * 0x100000001b3ULL;
        return h;
    }

    bool operator==(const Key& other) const
    {
        if (hash != other.hash)
            return false;
        if (text.size() != other.text.size())
            return false;
        const auto* a = reinterpret_cast<const char16_t*>(text.constData());
        const auto* b = reinterpret_cast<const char16_t*>(other.text.constData());
        for (qsizetype i = 0; i < text.size(); ++i)
            if (a[i] != b[i] && Rule::fold(a[i]) != Rule::fold(b[i]))
                return false;
        return true;
    }
};

template <typename Rule>
size_t qHash(const Key<Rule>& key, size_t seed = 0)
{
    return key.hash ^ seed;
}

}  // namespace nocase

using IniName = nocase::Key<nocase::Ascii>;
using PathKey = nocase::Key<nocase::Unicode>;
