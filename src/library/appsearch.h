#pragma once
// Finding an app by what the user types, the way Japanese readers look for a
// word: letter case, full or half width and hiragana or katakana do not matter
// (ＡＢＣ finds abc, ｶﾞ finds ガ, げーむ finds ゲーム), nor which dash stands for
// a long vowel after kana (ｹﾞｰﾑ, ゲ―ム and ゲーム are one word).
#include <QCollator>
#include <QString>

// The text as searches compare it: compatibility-composed (NFKC), case-folded,
// katakana as hiragana, and a long vowel written as ー.
QString foldForSearch(const QString& text);

// Whether folded text holds the folded search; an empty search is held by all.
bool holdsSearch(const QString& foldedText, const QString& foldedSearch);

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
