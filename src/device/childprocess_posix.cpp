// ChildProcess on POSIX: posix_spawn, pipes, poll and waitpid. Every call
// returns within its own time limit; nothing here needs an event loop.
#include "device/childprocess.h"

#include "common/paths.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The slice a wait lasts before the stop check is asked again.
constexpr int kSliceMs = 100;
// What is kept of the child's stderr: its last words are what tell why it ended.
constexpr qsizetype kKeptError = 8192;

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Reads what the pipe holds now without waiting; false once it is closed.
bool readAvailable(int fd, QByteArray& into)
{
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
            into.append(chunk, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

}  // namespace

ChildProcess::~ChildProcess()
{
    if (pid_ > 0)
        end();
    closePipes();
}

void ChildProcess::closePipes()
{
    closeFd(out_);
    closeFd(err_);
}

bool ChildProcess::start(const QString& program, const QStringList& arguments, QString* why)
{
    if (pid_ > 0)
        end();
    closePipes();
    outText_.clear();
    errText_.clear();
    exitStatus_ = -1;
    started_ = false;

    // Close-on-exec from the start: another thread's child must not inherit them.
    int outPipe[2], errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    // The child starts with default signals and none blocked, whatever this
    // process (pece's Ctrl+C handler, a thread's mask) has.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int signal : {SIGINT, SIGTERM, SIGPIPE, SIGHUP, SIGCHLD, SIGXFSZ})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const QByteArray path = encodeFileName(program);
    std::vector<QByteArray> words{path};
    for (const QString& argument : arguments)
        words.push_back(encodeFileName(argument));
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int failed = ::posix_spawn(&pid, path.constData(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (failed != 0) {
        *why = QString::fromLocal8Bit(std::strerror(failed));
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        return false;
    }
    out_ = outPipe[0];
    err_ = errPipe[0];
    ::fcntl(out_, F_SETFL, ::fcntl(out_, F_GETFL) | O_NONBLOCK);
    ::fcntl(err_, F_SETFL, ::fcntl(err_, F_GETFL) | O_NONBLOCK);
    pid_ = pid;
    started_ = true;
    return true;
}

void ChildProcess::drain()
{
    // A child that writes much on stderr must never block on a full pipe.
    if (out_ >= 0 && !readAvailable(out_, outText_))
        closeFd(out_);
    if (err_ >= 0 && !readAvailable(err_, errText_))
        closeFd(err_);
    if (errText_.size() > kKeptError)
        errText_ = errText_.right(kKeptError);
}

ChildProcess::Wait ChildProcess::waitForLine(const QByteArray& line, int ms, const std::function<bool()>& stopped)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        drain();
        if (outText_.startsWith(line + '\n'))
            return Wait::Line;
        if (out_ < 0 || !running())
            return Wait::Ended;
        if (stopped && stopped())
            return Wait::Stopped;
        const qint64 left = ms - clock.elapsed();
        if (left <= 0)
            return Wait::TimedOut;
        pollfd watched[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
        ::poll(watched, err_ >= 0 ? 2 : 1, static_cast<int>(std::min<qint64>(left, kSliceMs)));
    }
}

void ChildProcess::reaped(int status)
{
    exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = 0;
    drain();
    closePipes();
}

bool ChildProcess::running()
{
    if (pid_ <= 0)
        return false;
    drain();
    int status = 0;
    const pid_t done = ::waitpid(static_cast<pid_t>(pid_), &status, WNOHANG);
    if (done == 0)
        return true;
    if (done < 0 && errno == EINTR)
        return true;
    // Reaped now, or by someone else already (ECHILD): either way it is gone.
    reaped(done > 0 ? status : 0);
    return false;
}

void ChildProcess::end(int graceMs)
{
    if (!running())
        return;
    ::kill(static_cast<pid_t>(pid_), SIGTERM);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < graceMs) {
        if (!running())
            return;
        ::usleep(10000);
    }
    // It would not end: it goes, so that nothing of ours is left running.
    ::kill(static_cast<pid_t>(pid_), SIGKILL);
    int status = 0;
    while (::waitpid(static_cast<pid_t>(pid_), &status, 0) < 0 && errno == EINTR) {
    }
    reaped(status);
}

QByteArray ChildProcess::errorOutput()
{
    drain();
    return errText_;
}
