#pragma once
// A session with the virtual device over its local socket (see
// docs/device-link.md for the frames it exchanges).
#include "device/devicesession.h"

#include <functional>

class QLocalSocket;

class LocalSocketSession final : public DeviceSession {
public:
    explicit LocalSocketSession(int replyTimeoutMs = kDefaultReplyTimeoutMs);
    ~LocalSocketSession() override;
    LocalSocketSession(const LocalSocketSession&) = delete;
    LocalSocketSession& operator=(const LocalSocketSession&) = delete;

    int open() override;
    void close() override;
    void setStopCheck(std::function<bool()> stopped) override { stopped_ = std::move(stopped); }
    void setTrafficWatch(std::function<void(const Traffic&)> heard) override { heard_ = std::move(heard); }
    int version(VersionRecord& record) override;
    int listing(QByteArray& text, int length) override;
    int read(const QByteArray& name, QByteArray& content, qint64 expectedBytes) override;
    int write(const QByteArray& name, const QByteArray& content) override;
    int remove(const QByteArray& name) override;
    int start(const QByteArray& image) override;
    int setClock(int year, int month, int day, int hour, int minute, int second) override;

private:
    template <typename Decode>
    int call(const QByteArray& request, Decode decode, quint32 largestReply = 4, qint64 expectedReply = 0);
    int exchange(const QByteArray& request, QByteArray& reply, quint32 largestReply, qint64 expectedReply);
    bool stopped() const { return stopped_ && stopped_(); }

    int replyTimeoutMs_;
    std::function<bool()> stopped_;
    std::function<void(const Traffic&)> heard_;
    std::unique_ptr<QLocalSocket> connection_;
};

// Sessions with the virtual device: the link's default.
DeviceSessionFactory localSocketSessions();
// The virtual device's socket appears and disappears in its folder: a change
// there calls for a look at once.
PlugWatch localSocketPlugs();
