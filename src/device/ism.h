#pragma once
// The device library: one bracket of ismInit, one operation, ismExit per use.
// Results: 0 success, -1 no device, 1..1000 plain failure, above 1000 a device
// error (1001 timeout, 1005 file system full, 1006 directory full, 1007 bad name).
#include <QByteArray>
#include <QString>

// The version record is 32 bytes: offset 0 its size (set to 32 by the caller),
// offset 4 the BIOS version (major in the high byte, minor in the low one).
inline constexpr int kVersionRecordBytes = 32;

int ismInit();
int ismExit();
int ismGetVersion(unsigned char* record, int mode);
// The listing text, NUL-ended, into buffer (usable length bytes).
int ismPFFSDir(unsigned char* buffer, int length, int mode);
// Device names are single-byte (CP932) texts.
int ismPFFSRead(const QByteArray& deviceName, const QString& pcPath);
int ismPFFSWrite(const QByteArray& deviceName, const QString& pcPath);
int ismPFFSDelete(const QByteArray& deviceName);
int ismWriteSrfFile(const QString& pcPath, int mode);
int ismRTCSet(int year, int month, int day, int hour, int minute, int second);

// How long to wait for a reply before giving up with a timeout.
void setIsmReplyTimeout(int milliseconds);
