#pragma once
// Names in the order people expect: digits compare as numbers ("2" before
// "10"), letters without regard to case.
#include <QCollator>
#include <QStringView>

// Negative, zero or positive as a sorts before, with or after b. Only equal
// texts compare equal: names alike but for case or leading zeros still
// come in one fixed order.
int compareNatural(QStringView a, QStringView b);

// Japanese reading order as the system's collation (ICU) knows it: kana by
// their sound, hiragana and katakana together, digits as numbers, letters
// without regard to case.
QCollator readingCollator();
