#pragma once
// Device file names: what the device calls a PC file, and which names can
// stand for a device file.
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

enum class DeviceNameProblem { None, NotPlain, NotCp932, TooLong };
// Why a name cannot be a device file's name.
DeviceNameProblem deviceNameProblem(const QString& name);
