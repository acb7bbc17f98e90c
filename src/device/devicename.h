#pragma once
// Device file names: what the device calls a PC file, and the one rule for
// which names its file system takes. The program's checks and the virtual
// device both ask deviceNameProblem, so a name passed here is never refused by
// the device later.
#include <QByteArray>
#include <QString>

// The longest device file name, in CP932 bytes.
inline constexpr int kDeviceNameBytes = 24;

// The name a PC file is stored under: its file name in lower case.
QString deviceNameFor(const QString& pcPath);

// A name that can stand as a file name in a PC folder: not empty, not "." or
// "..", no separator and no NUL.
bool isPlainDeviceName(const QString& name);
// A device file the launcher starts: a plain name ending in ".pex" (as sent: lower case).
bool isRunnableName(const QString& name);

// Why the device's file system refuses a name, in the order they are checked.
enum class DeviceNameProblem {
    None,
    NotPlain,          // empty, "." or "..", or with "/" or "\"
    ControlCharacter,  // a tab, a line end or another control character
    Space,
    Colon,
    NotCp932,  // a character without a CP932 form, or bytes that are not whole CP932 characters
    TooLong,   // more than kDeviceNameBytes bytes in CP932
};
DeviceNameProblem deviceNameProblem(const QString& name);
// A tab, a line end or another C0 control character, or DEL: what the device's
// names never hold (a hostile device may list one all the same).
bool holdsControlCharacter(QStringView name);
// The same rule on the name as the device stores it (CP932 bytes).
DeviceNameProblem deviceNameProblem(const QByteArray& name);

// The name quoted so that blanks at its ends show, control characters
// written as \t, \n or \xNN: for messages about names the device refuses.
QString visibleName(const QString& name);

// Why the device refuses a name, as the user is told ("ファイル名に空白が含まれています"); empty for None.
QString deviceNameProblemText(DeviceNameProblem problem);
// The name shown visibly with why the device refuses it ("「 a.pex」: ファイル名に空白が含まれています"); empty when it takes it.
QString deviceNameRefusalText(const QString& name);
