#pragma once
// The device's file system hands out space in whole sectors: what a file
// takes there, and what a listing's free sectors come to.
#include <QtGlobal>

inline constexpr qint64 kSectorBytes = 4096;
// The sectors a file of this size takes on the device.
inline qint64 sectorsFor(qint64 bytes) { return (bytes + kSectorBytes - 1) / kSectorBytes; }
