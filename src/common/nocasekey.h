#pragma once
// Hash keys compared without regard to letter case, without making folded
// copies: lookups happen thousands of times in a library scan.
#include <QHash>
#include <QString>

namespace nocase {

// The profile functions' rule: only ASCII letters fold.
struct Ascii {
    static char16_t fold(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }
};
// File names on Windows: every letter folds.
struct Unicode {
    static char16_t fold(char16_t c) { return c < 0x80 ? Ascii::fold(c) : QChar::toCaseFolded(c); }
};

template <typename Rule>
struct Key {
    QString text;

    bool operator==(const Key& other) const
    {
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
    size_t h = seed ^ 0x9e3779b97f4a7c15ULL;
    const auto* p = reinterpret_cast<const char16_t*>(key.text.constData());
    for (qsizetype i = 0; i < key.text.size(); ++i)
        h = (h ^ Rule::fold(p[i])) * 0x100000001b3ULL;
    return h;
}

}  // namespace nocase

using IniName = nocase::Key<nocase::Ascii>;
using PathKey = nocase::Key<nocase::Unicode>;
