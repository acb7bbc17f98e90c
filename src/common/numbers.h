#pragma once
// Numbers as the settings file and old files write them.
#include <QString>
#include <QStringView>

// The whole number at the start of a text (blanks skipped, optional sign), as a
// 16-bit count: 0 when the text does not begin with a number.
int leadingCount(const QString& text);

// The number a numbered key (1..N) stands for when it is written the way
// QString::number writes it ("7", not "07", "+7" or "7.0"); 0 for any other
// key. Counts are 16-bit, so longer keys are never numbered ones.
int numberedKey(QStringView key);
