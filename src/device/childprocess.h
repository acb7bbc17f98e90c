#pragma once
// A helper program started and ended from any thread, without an event loop:
// QProcess belongs to the thread that made it, and the device's sessions are
// made on worker threads. One file per platform holds the system calls
// (childprocess_posix.cpp; on Windows one would use CreateProcess, anonymous
// pipes, WaitForMultipleObjects and TerminateProcess behind the same calls).
//
// Not thread-safe by itself: its owner serialises the calls.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class ChildProcess {
public:
    ChildProcess() = default;
    // Ends the child (see end()) when it still runs.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts program with arguments, stdin from the null device, stdout and
    // stderr into pipes of ours. False (with the system's reason in why) when
    // it could not be started; a child already held is ended first.
    bool start(const QString& program, const QStringList& arguments, QString* why);

    enum class Wait { Line, Ended, TimedOut, Stopped };
    // Waits up to ms for the child to write the line (without its LF) on its
    // stdout; Ended when it ended (or closed its stdout) first. stopped is asked
    // every 100 ms or so.
    Wait waitForLine(const QByteArray& line, int ms, const std::function<bool()>& stopped);

    // Whether the child still runs; reaps it when it has ended.
    bool running();
    // SIGTERM, then up to graceMs for it to end, then SIGKILL; reaped in any case.
    void end(int graceMs = 3000);

    // How it ended, once it has: its exit status, or -1 when a signal ended it.
    int exitStatus() const { return exitStatus_; }
    bool ended() const { return pid_ == 0 && started_; }
    // What it wrote on stderr so far (the last few KiB).
    QByteArray errorOutput();
    long long processId() const { return pid_; }

private:
    void drain();
    void reaped(int status);
    void closePipes();

    long long pid_ = 0;
    bool started_ = false;
    int exitStatus_ = -1;
    int out_ = -1;
    int err_ = -1;
    QByteArray outText_;
    QByteArray errText_;
};
