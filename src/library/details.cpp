#include "library/details.h"

#include "library/fileset.h"

QString SizeText(qint64 size)
{
    return QStringLiteral("%1bytes (%2sectors)").arg(size).arg((size + 1) / kSectorBytes);
}

bool BiosTooNew(const QString& bios, int deviceBiosNo)
{
    // Read exactly in hundredths, so 1.18 never turns into 117.99999.
    qsizetype i = 0;
    while (i < bios.size() && (bios[i] == u' ' || bios[i] == u'\t'))
        ++i;
    qint64 whole = 0;
    for (; i < bios.size() && bios[i].isDigit() && bios[i].unicode() < 128; ++i)
        whole = std::min<qint64>(whole * 10 + (bios[i].unicode() - u'0'), 1'000'000'000);
    qint64 hundredths = whole * 100;
    bool beyond = false;  // nonzero digits past the hundredths
    if (i < bios.size() && bios[i] == u'.') {
        int place = 0;
        for (++i; i < bios.size() && bios[i].isDigit() && bios[i].unicode() < 128; ++i, ++place) {
            int digit = bios[i].unicode() - u'0';
            if (place == 0)
                hundredths += digit * 10;
            else if (place == 1)
                hundredths += digit;
            else if (digit != 0)
                beyond = true;
        }
    }
    return hundredths > deviceBiosNo || (hundredths == deviceBiosNo && beyond);
}

SendCheck CheckSend(qint64 size, bool biosTooNew, qint64 freeBytes)
{
    if (biosTooNew)
        return {false, kBiosTooNewText};
    if (size == 0)
        return {false, kInvalidFilesText};
    if (size < 0)
        return {false, kFilesMissingText};
    if (size > freeBytes)
        return {false, kNoRoomText};
    return {true, QString()};
}
