#pragma once
// One request of the device link carried out with the device library: one
// bracket of ismInit, the call, ismExit, whatever the results, and what the
// library hands back checked before it goes on the link.
#include <QByteArray>

#include <atomic>
#include <functional>
#include <optional>

class DeviceLibrary;
class ScratchFolder;

// What the link is told.
struct LibraryAnswer {
    QByteArray reply;     // the reply's body
    bool hangUp = false;  // the library found no device: close the connection without a reply
};

// The largest file a Read hands on: what fits in one frame with its fields.
inline constexpr qint64 kLargestReadBytes = 64 * 1024 * 1024 - 1024;

class LibraryRequests {
public:
    // inCall is called with the library function's name as the bracket
    // begins and with nullptr once it has ended, so that a watchdog can time it.
    LibraryRequests(DeviceLibrary& library, ScratchFolder& scratch, std::function<void(const char*)> inCall);

    LibraryAnswer handle(const QByteArray& request);

private:
    template <typename Call>
    int bracket(const char* function, Call call);
    LibraryAnswer version();
    LibraryAnswer listing(qint32 length);
    LibraryAnswer read(const QByteArray& name);
    LibraryAnswer write(const QByteArray& name, const QByteArray& content);
    LibraryAnswer remove(const QByteArray& name);
    LibraryAnswer start(const QByteArray& image);
    LibraryAnswer setClock(const qint32 (&time)[6]);

    DeviceLibrary& library_;
    ScratchFolder& scratch_;
    std::function<void(const char*)> inCall_;
    // Raised with every change the library made to the device's files through
    // this bridge; starts anywhere, so that a bridge started again reads as a change.
    quint32 changeMark_;
};

// The bytes a request makes the device carry, for the time its call is given:
// a Write's or WriteSrf's content, the size a Read names (512 KiB when it
// names none); nothing for the others.
qint64 carriedBytes(const QByteArray& request);
// The reply that says result for this request, shaped as its failures are.
QByteArray failureReply(const QByteArray& request, qint32 result);
// What the bridge passes on of a library's result: nullopt for -1 (no
// device); the device's own results as they are; anything else, which no
// device gives, as a plain failure.
std::optional<qint32> passedOn(int result);
