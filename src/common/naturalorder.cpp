#include "common/naturalorder.h"

#include <QLocale>

namespace {

// The run of digits starting at i, without its leading zeros.
QStringView digitRun(QStringView text, qsizetype& i)
{
    const qsizetype start = i;
    while (i < text.size() && text[i].isDigit())
        ++i;
    QStringView run = text.mid(start, i - start);
    while (run.size() > 1 && run.front().digitValue() == 0)
        run = run.mid(1);
    return run;
}

int sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

int compareNatural(QStringView a, QStringView b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            const QStringView x = digitRun(a, i);
            const QStringView y = digitRun(b, j);
            // The longer number without leading zeros is the greater.
            if (x.size() != y.size())
                return x.size() < y.size() ? -1 : 1;
            for (qsizetype k = 0; k < x.size(); ++k)
                if (x[k].digitValue() != y[k].digitValue())
                    return x[k].digitValue() < y[k].digitValue() ? -1 : 1;
            continue;
        }
        const char32_t x = QChar::toCaseFolded(a[i].unicode());
        const char32_t y = QChar::toCaseFolded(b[j].unicode());
        if (x != y)
            return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    // Alike as people read them: one fixed order all the same.
    return sign(a.compare(b));
}

QCollator readingCollator()
{
    QCollator collator{QLocale(QLocale::Japanese)};
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}
