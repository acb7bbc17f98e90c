#pragma once
// Finding an app by what the user types, the way Japanese readers look for a
// word: letter case, full or half width and hiragana or katakana do not matter
// (ＡＢＣ finds abc, ｶﾞ finds ガ, げーむ finds ゲーム), nor which dash stands for
// a long vowel after kana (ｹﾞｰﾑ, ゲ―ム and ゲーム are one word).
#include <QCollator>
#include <QString>
#include <QStringList>

// The text as searches compare it: compatibility-composed (NFKC), case-folded,
// katakana as hiragana, a long vowel written as ー, and ¥ as the backslash
// it shares a byte with.
QString foldForSearch(const QString& text);

// Whether folded text holds the folded search; an empty search is held by all.
bool holdsSearch(const QString& foldedText, const QString& foldedSearch);

// The longest search worth looking for: no title, file name and maker
// together come near it, and folding a longer paste only costs time.
constexpr qsizetype kLongestSearch = 256;

// What is typed, folded as titles are: cut to kLongestSearch, control
// characters as spaces (they never join the fields a search looks in), ends
// trimmed. A dash or wave it starts with may follow kana in a title or not,
// so such a search has two foldings; an empty list for an empty search.
QStringList foldSearch(const QString& typed);

// Whether folded text holds any folding of the search; an empty one is held by all.
bool holdsSearch(const QString& foldedText, const QStringList& foldedSearch);

// Titles in reading order: the collation of readingCollator over the folded
// title, so that width and the two kana scripts never part titles that read alike.
class TitleOrder {
public:
    TitleOrder();
    QCollatorSortKey keyOf(const QString& title) const;
    int compare(const QString& a, const QString& b) const;

private:
    QCollator collator_;
};
