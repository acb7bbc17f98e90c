#pragma once
// The device library: one session brackets init, one operation and exit.
// Results: 0 success, -1 no device, 1..1000 plain failure, above 1000 a device
// error (1001 timeout, 1005 file system full, 1006 directory full, 1007 bad name);
// -2 when a file read from the device could not be written on the PC; -3 when
// the device hung up in the middle of a request.
//
// A session owns its connection; it is used on the thread that made it and
// by one caller at a time.
#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class QLocalSocket;

// The version record is 32 bytes: offset 0 its size (set to 32 by the caller),
// offset 4 the BIOS version (major in the high byte, minor in the low one),
// offset 8 the files the device's directory holds at most (0: it does not say).
inline constexpr int kVersionRecordBytes = 32;

// How long a session waits to connect and for each reply by default.
inline constexpr int kDefaultReplyTimeoutMs = 3000;

class IsmSession {
public:
    explicit IsmSession(int replyTimeoutMs = kDefaultReplyTimeoutMs);
    ~IsmSession();
    IsmSession(const IsmSession&) = delete;
    IsmSession& operator=(const IsmSession&) = delete;

    int init();
    int exit();
    int getVersion(unsigned char* record, int mode);
    // The listing text, NUL-ended, into buffer (usable length bytes).
    int pffsDir(unsigned char* buffer, int length, int mode);
    // Device names are single-byte (CP932) texts.
    // pcWhy, when given, gets the system's reason for a PC file not written (-2).
    int pffsRead(const QByteArray& deviceName, const QString& pcPath, QString* pcWhy = nullptr);
    int pffsWrite(const QByteArray& deviceName, const QString& pcPath);
    int pffsDelete(const QByteArray& deviceName);
    int writeSrfFile(const QString& pcPath, int mode);
    int rtcSet(int year, int month, int day, int hour, int minute, int second);

private:
    template <typename Decode>
    int call(const QByteArray& request, Decode decode);
    std::optional<QByteArray> exchange(const QByteArray& request);
    int readForSending(const QString& pcPath, QByteArray& content, int tooLargeResult) const;

    int replyTimeoutMs_;
    std::unique_ptr<QLocalSocket> connection_;
};
