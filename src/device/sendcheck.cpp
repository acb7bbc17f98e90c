/*
 * Decides whether files may be sent to the device. biosTooNew reads an app's BIOS text in exact
 * hundredths, checkSend runs its checks in a fixed order and returns at the first that fails, and
 * SendCheck::reason and the text helpers turn the outcome into a sentence.
 */
#include "device/sendcheck.h"

#include "device/devicename.h"
#include "device/sectors.h"

#include <algorithm>

bool biosTooNew(const QString& bios, int deviceBiosNumber)
{
    // Read exactly in hundredths, so 1.18 never turns into 117.99999.
    qsizetype i = 0;
    while (i < bios.size() && (bios[i] == u' ' || bios[i] == u'\t'))
        ++i;
    qint64 whole = 0;
    // Only ASCII digits count, so full-width digits end the number; capping the whole part at 10^9
    // keeps whole * 100 within range.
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
    // 1.18 gives 118, while 1.185 gives 118 with beyond set, so it is too new for a device at 118
    // but not for one at 120; an empty text gives 0, never above a device number of 0 or more.
    return hundredths > deviceBiosNumber || (hundredths == deviceBiosNumber && beyond);
}

QString sectorsShortText(qint64 sectorsShort) { return QStringLiteral("（あと %1 セクタ）").arg(sectorsShort); }

QString SendCheck::reason() const
{
    // Only a leading full-width exclamation mark is removed.
    const QString sentence = text.startsWith(u'！') ? text.mid(1) : text;
    return problem == Problem::NoRoom ? sentence + sectorsShortText(sectorsShort) : sentence;
}

QString noEntryText(int limit) { return QStringLiteral("！P/ECEのファイル数が上限（%1個）に達しています").arg(limit); }

SendCheck checkSend(qint64 size, bool biosTooNew, qint64 freeBytes, int newEntries, int freeEntries, int entryLimit)
{
    using Problem = SendCheck::Problem;
    if (biosTooNew)
        return {false, kBiosTooNewText, true, Problem::BiosTooNew};
    if (size == 0)
        return {false, kInvalidFilesText, true, Problem::InvalidFiles};
    if (size < 0)
        return {false, kFilesMissingText, true, Problem::FilesMissing};
    // A size equal to freeBytes still fits. Size 50000 with 1000 free leaves 49000 bytes, which
    // sectorsFor rounds up to 12 sectors.
    if (size > freeBytes)
        return {false, kNoRoomText, true, Problem::NoRoom, sectorsFor(size - freeBytes)};
    if (newEntries > freeEntries)
        return {false, noEntryText(entryLimit), true, Problem::NoEntry};
    return {true, QString()};
}

bool anyNameOnDevice(const QStringList& paths, const DeviceSnapshot& device)
{
    // A size of 0 or more from the snapshot counts as the name being held.
    return std::any_of(paths.cbegin(), paths.cend(),
                       [&](const QString& path) { return device.sizeOf(deviceNameFor(path)) >= 0; });
}
