/*
 * Decides which names the device's file system takes: a PC path becomes its lower-case file name,
 * and deviceNameProblem runs its checks in a fixed order and returns the first that fails, from
 * the plain-name rules through single characters to a CP932 round trip and the byte length. The
 * byte overload decodes first and then requires the same bytes back. The text functions turn a
 * problem into the user's message.
 */
#include "device/devicename.h"

#include "common/cp932.h"
#include "common/paths.h"
#include "common/printable.h"

#include <algorithm>

QString deviceNameFor(const QString& pcPath) { return fileNameOf(pcPath).toLower(); }

bool isPlainDeviceName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(u'/') &&
           !name.contains(u'\\') && !name.contains(QChar(u'\0'));
}

namespace {

// C0 controls below 0x20 and DEL: a tab or a line end counts, a space does not.
bool isControl(char16_t c) { return c < 0x20 || c == 0x7F; }

}  // namespace

bool holdsControlCharacter(QStringView name)
{
    return std::any_of(name.cbegin(), name.cend(), [](QChar c) { return isControl(c.unicode()); });
}

DeviceNameProblem deviceNameProblem(const QString& name)
{
    if (!isPlainDeviceName(name))
        return DeviceNameProblem::NotPlain;
    // Characters are checked left to right and the first hit decides: "a b:c" gives Space, not
    // Colon.
    for (const QChar c : name) {
        if (isControl(c.unicode()))
            return DeviceNameProblem::ControlCharacter;
        if (c == u' ')
            return DeviceNameProblem::Space;
        if (c == u':')
            return DeviceNameProblem::Colon;
    }
    const QByteArray encoded = cp932::encode(name);
    // A character with no CP932 form does not survive the encode and decode, so the round trip no
    // longer equals the name.
    if (cp932::decode(encoded) != name)
        return DeviceNameProblem::NotCp932;
    // Bytes are counted, not characters: 12 double-byte characters make 24 bytes and pass, 13 make
    // 26 and are too long.
    if (encoded.size() > kDeviceNameBytes)
        return DeviceNameProblem::TooLong;
    return DeviceNameProblem::None;
}

DeviceNameProblem deviceNameProblem(const QByteArray& name)
{
    // Read as characters first: the second byte of a double-byte character
    // may be 0x5C or 0x7C, which are not separators there.
    const QString text = cp932::decode(name);
    const DeviceNameProblem problem = deviceNameProblem(text);
    // Only a name that passes as text is compared; an earlier problem is returned as found.
    if (problem == DeviceNameProblem::None && cp932::encode(text) != name)
        return DeviceNameProblem::NotCp932;
    return problem;
}

QString visibleName(const QString& name) { return QStringLiteral("「%1」").arg(printableText(name)); }

bool isRunnableName(const QString& name)
{
    // The size test refuses ".pex" alone; endsWith is case-sensitive here, so "A.PEX" is not
    // runnable.
    return isPlainDeviceName(name) && name.endsWith(QLatin1String(".pex")) && name.size() > 4;
}

QString deviceNameProblemText(DeviceNameProblem problem)
{
    switch (problem) {
    case DeviceNameProblem::None: return {};
    case DeviceNameProblem::NotPlain:
        return QStringLiteral("P/ECEのファイル名にできない名前です（空、「.」「..」、「/」や「\\」を含む名前）");
    case DeviceNameProblem::ControlCharacter:
        return QStringLiteral("ファイル名に制御文字（タブや改行など）が含まれています");
    case DeviceNameProblem::Space: return QStringLiteral("ファイル名に空白が含まれています");
    case DeviceNameProblem::Colon: return QStringLiteral("ファイル名に「:」が含まれています");
    case DeviceNameProblem::NotCp932:
        return QStringLiteral("ファイル名にP/ECEで使えない文字が含まれています（使えるのはCP932の文字だけです）");
    case DeviceNameProblem::TooLong:
        return QStringLiteral("ファイル名が長すぎます（P/ECEのファイル名は%1バイトまで）").arg(kDeviceNameBytes);
    }
    return {};
}

QString deviceNameRefusalText(const QString& name)
{
    const DeviceNameProblem problem = deviceNameProblem(name);
    return problem == DeviceNameProblem::None ? QString()
                                              : visibleName(name) + QStringLiteral(": ") + deviceNameProblemText(problem);
}
