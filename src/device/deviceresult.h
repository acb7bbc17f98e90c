#pragma once
// What one device call gave: done, or why not. The link makes these from the
// device library's numbers; nothing else looks at the numbers.
#include <QString>

class DeviceResult {
public:
    enum class Kind {
        Done,
        NoDevice,       // nothing answers: not connected
        NoAnswer,       // connected, but a reply did not come in time
        LinkLost,       // the device hung up in the middle of a request
        Refused,        // the device said no, for the reason in refusal()
        PcWriteFailed,  // the device did its part; the PC file could not be written
        Unreadable,     // a reply came that is no reply to the request, or says what no device says
        Stopped,        // the user stopped the request before its reply came whole
        Failed,         // any other failure of the transfer
    };
    enum class Refusal { None, Full, NoEntryFree, BadName, NoSuchFile, Other };

    DeviceResult() = default;
    static DeviceResult done() { return {}; }
    static DeviceResult noDevice();
    // From a number of the device library: 0 done, -1 no device, -2 PC file not
    // written, -3 link lost, 1001 no answer, above 1000 the device's errors.
    // fileAsked: the request named a device file, so a plain failure means the
    // device has no such file.
    static DeviceResult fromCode(int code, bool fileAsked = false);

    Kind kind() const { return kind_; }
    Refusal refusal() const { return refusal_; }
    // The device library's number, for messages that show it.
    int code() const { return code_; }

    bool isDone() const { return kind_ == Kind::Done; }
    bool isNoDevice() const { return kind_ == Kind::NoDevice; }
    // The device is gone or does not answer: the calls after it cannot fare better.
    bool endsRun() const { return kind_ == Kind::NoDevice || kind_ == Kind::NoAnswer || kind_ == Kind::LinkLost; }
    // An error the device itself reported (its own texts tell it), not the
    // link's or the PC's.
    bool isDeviceError() const { return code_ > 1000; }

    friend bool operator==(const DeviceResult& a, const DeviceResult& b)
    {
        return a.code_ == b.code_ && a.kind_ == b.kind_;
    }

private:
    DeviceResult(Kind kind, Refusal refusal, int code) : kind_(kind), refusal_(refusal), code_(code) {}

    Kind kind_ = Kind::Done;
    Refusal refusal_ = Refusal::None;
    int code_ = 0;
};

// The device's own text for one of its errors (empty for unknown ones and for
// results that are not the device's).
QString deviceErrorText(const DeviceResult& result);
// What to tell the user about any result but done: the device's own error
// text, "not connected", or a failed transfer with its number.
QString deviceResultText(const DeviceResult& result);
