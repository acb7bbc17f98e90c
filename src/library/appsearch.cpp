#include "library/appsearch.h"

QString foldForSearch(const QString& text)
{
    // Plain ASCII needs no normalising; most titles and paths are.
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return text.normalized(QString::NormalizationForm_KC).toCaseFolded();
    return text.toCaseFolded();
}
