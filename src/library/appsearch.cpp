#include "library/appsearch.h"

#include "common/naturalorder.h"

namespace {

bool isHiragana(char16_t c) { return c >= 0x3041 && c <= 0x3096; }
bool isKatakana(char16_t c) { return c >= 0x30A1 && c <= 0x30FA; }
bool isHalfWidthKana(char16_t c) { return c >= 0xFF66 && c <= 0xFF9F; }  // ｦ to ﾟ, the marks with them
bool isCjk(char16_t c) { return c >= 0x4E00 && c <= 0x9FFF; }
constexpr char16_t kLongVowel = 0x30FC;  // ー

// Characters that normalising leaves as they are: most titles are made of them
// only, and normalising is by far the dearest step.
bool keptByNormalising(char16_t c) { return c < 0x80 || isHiragana(c) || isKatakana(c) || c == kLongVowel || isCjk(c); }

// Marks written for a long vowel: the half-width one, and the dashes and
// waves that stand for it after kana.
bool writesLongVowel(char16_t c)
{
    switch (c) {
    case 0x30FC:  // ー
    case 0xFF70:  // ｰ
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015:  // ‐ ‑ ‒ – — ―
    case 0x2212:  // −
    case 0x301C:  // 〜
    case 0xFF0D:  // －
    case 0xFF5E:  // ～
        return true;
    default: return false;
    }
}

bool isKana(char16_t c) { return isHiragana(c) || isKatakana(c) || isHalfWidthKana(c) || c == kLongVowel || c == 0xFF70; }

// afterKana: as if a kana came right before the text, as one may before a search.
QString fold(const QString& text, bool afterKana)
{
    QString folded = text;
    bool plain = true;
    for (const QChar c : text)
        plain = plain && keptByNormalising(c.unicode());
    if (!plain) {
        // Dashes for a long vowel become ー before normalising turns the
        // full-width ones into ASCII and they can no longer be told apart.
        char16_t before = afterKana ? kLongVowel : 0;
        for (qsizetype i = 0; i < folded.size(); ++i) {
            const char16_t c = folded[i].unicode();
            if (writesLongVowel(c) && isKana(before))
                folded[i] = QChar(kLongVowel);
            before = folded[i].unicode();
        }
        folded = folded.normalized(QString::NormalizationForm_KC).toCaseFolded();
    }
    for (QChar& ch : folded) {
        const char16_t c = ch.unicode();
        if (c >= u'A' && c <= u'Z')
            ch = QChar(c + 0x20);
        else if (c >= 0x30A1 && c <= 0x30F6)  // ァ to ヶ: their hiragana lie 0x60 below
            ch = QChar(c - 0x60);
        else if (c == 0x30FD || c == 0x30FE)  // ヽ ヾ
            ch = QChar(c - 0x60);
        else if (c == 0x00A5)  // ¥ (￥ is ¥ by now): a title's byte 0x5C, shown either way
            ch = QChar(u'\\');
    }
    return folded;
}

}  // namespace

QString foldForSearch(const QString& text) { return fold(text, false); }

QStringList foldSearch(const QString& typed)
{
    QString text = typed.left(kLongestSearch);
    for (QChar& ch : text)
        if (ch.category() == QChar::Other_Control)
            ch = QChar(u' ');
    text = text.trimmed();
    if (text.isEmpty())
        return {};
    QStringList folded{fold(text, false)};
    if (writesLongVowel(text[0].unicode())) {
        const QString afterKana = fold(text, true);
        if (afterKana != folded[0])
            folded << afterKana;
    }
    return folded;
}

bool holdsSearch(const QString& foldedText, const QStringList& foldedSearch)
{
    if (foldedSearch.isEmpty())
        return true;
    for (const QString& search : foldedSearch)
        if (holdsSearch(foldedText, search))
            return true;
    return false;
}

bool holdsSearch(const QString& foldedText, const QString& foldedSearch)
{
    return foldedSearch.isEmpty() || foldedText.contains(foldedSearch);
}

TitleOrder::TitleOrder() : collator_(readingCollator()) {}

QCollatorSortKey TitleOrder::keyOf(const QString& title) const { return collator_.sortKey(foldForSearch(title)); }

int TitleOrder::compare(const QString& a, const QString& b) const { return keyOf(a).compare(keyOf(b)); }
