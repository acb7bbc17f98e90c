// A stand-in for the P/ECE maker's USB library, loaded at run time by the tests of the
// program that drives it. Plain C++ and POSIX only: it is loaded into processes that may
// hold no Qt.
//
// The device is the folder named by TESTPECE_DIR, read at every call (unset or no such
// folder: no device, every call -1):
//   files/      the device's files; a file put there by hand joins the end of the listing
//   order       their names in listing order, one a line
//   switches    read at every call, one switch a line, lines not understood skipped:
//                 bios 1.20 | sectors 128 | maxfiles 96 | nodevice
//                 fail FUNCTION RESULT | crash FUNCTION | hang FUNCTION
//                 garbage FUNCTION | slow FUNCTION MS
//   calls.log   "PID TID FUNCTION ARGS..." at a call's start, "PID TID end FUNCTION RESULT"
//               at its return, "PID TID VIOLATION FUNCTION WHY" before the start line of a
//               call made out of turn (WHY: outside-bracket, inside-bracket, overlapping)
//   started.srf the last image started; clock, the last time set ("YYYY-MM-DD hh:mm:ss\n")

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#define TESTPECE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kNoDevice = -1;
constexpr int kFailed = 1;
constexpr int kFull = 1005;
constexpr int kDirectoryFull = 1006;
constexpr int kBadName = 1007;
constexpr long long kSectorBytes = 4096;
constexpr std::size_t kLongestName = 24;

// ---------------------------------------------------------------------------------------
// Small POSIX helpers.

bool readWhole(const std::string& path, std::string& data)
{
    // Without blocking: a pipe where a file should be is refused, not waited on.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    data.clear();
    char chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        data.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

bool writeAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool writeFile(const std::string& path, std::string_view data)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, data);
    return ::close(fd) == 0 && ok;
}

long gettidNow()
{
    return static_cast<long>(::syscall(SYS_gettid));
}

// A unique name per thread, so two writers never share a temporary file.
std::string tempName(const std::string& folder, const char* what)
{
    return folder + "/.tmp-" + what + "-" + std::to_string(::getpid()) + "-" + std::to_string(gettidNow());
}

// Temp file and rename: a crash in the middle leaves the old file or the new, never half.
bool replaceFile(const std::string& folder, const std::string& path, std::string_view data)
{
    std::string temp = tempName(folder, "file");
    if (!writeFile(temp, data)) {
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

void sleepMs(long long ms)
{
    if (ms <= 0)
        return;
    timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

// The log stays ASCII and one token per argument: anything else is written as \xHH.
std::string escaped(const char* text)
{
    if (text == nullptr)
        return "(null)";
    std::string out;
    for (const char* p = text; *p != '\0'; ++p) {
        auto c = static_cast<unsigned char>(*p);
        if (c > 0x20 && c < 0x7f && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out.empty() ? "\"\"" : out;
}

// ---------------------------------------------------------------------------------------
// The device folder and its switches, read afresh at every call so a test can change
// them while the library stays loaded.

struct Switches {
    int biosMajor = 1;
    int biosMinor = 20;
    long long sectors = 128;
    long long maxFiles = 96;
    bool noDevice = false;
    bool crash = false;
    bool hang = false;
    bool garbage = false;
    long long slowMs = 0;
    bool fail = false;
    int failResult = 0;
};

std::string deviceFolder()
{
    const char* dir = std::getenv("TESTPECE_DIR");
    if (dir == nullptr || *dir == '\0')
        return {};
    struct stat st {};
    if (::stat(dir, &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    return dir;
}

std::vector<std::string> words(const std::string& line)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        if (i > start)
            out.push_back(line.substr(start, i - start));
    }
    return out;
}

bool number(const std::string& text, long long& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0')
        return false;
    value = v;
    return true;
}

// The switches file's text, read again only when the file changed: what a
// call costs here should be the bridge's, not this library's.
bool switchesText(const std::string& folder, std::string& text)
{
    static std::mutex guard;
    static std::string path;
    static struct stat seen {};
    static std::string cached;
    static bool held = false;
    const std::string file = folder + "/switches";
    struct stat now {};
    if (::stat(file.c_str(), &now) != 0 || !S_ISREG(now.st_mode))
        return false;
    std::lock_guard lock(guard);
    if (held && path == file && now.st_ino == seen.st_ino && now.st_dev == seen.st_dev &&
        now.st_size == seen.st_size && now.st_mtim.tv_sec == seen.st_mtim.tv_sec &&
        now.st_mtim.tv_nsec == seen.st_mtim.tv_nsec) {
        text = cached;
        return true;
    }
    if (!readWhole(file, text))
        return false;
    path = file;
    seen = now;
    cached = text;
    held = true;
    return true;
}

// Lines this does not understand are skipped: a test's typo shows as a switch not taken.
Switches readSwitches(const std::string& folder, const char* function)
{
    Switches s;
    std::string text;
    if (!switchesText(folder, text))
        return s;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::vector<std::string> w = words(text.substr(pos, end - pos));
        pos = end + 1;
        if (w.empty() || w[0][0] == '#')
            continue;
        long long v = 0;
        if (w[0] == "bios" && w.size() == 2) {
            std::size_t dot = w[1].find('.');
            long long major = 0, minor = 0;
            if (dot != std::string::npos && number(w[1].substr(0, dot), major) && number(w[1].substr(dot + 1), minor) &&
                major >= 0 && major <= 255 && minor >= 0 && minor <= 255) {
                s.biosMajor = static_cast<int>(major);
                s.biosMinor = static_cast<int>(minor);
            }
        } else if (w[0] == "sectors" && w.size() == 2 && number(w[1], v) && v >= 0) {
            s.sectors = v;
        } else if (w[0] == "maxfiles" && w.size() == 2 && number(w[1], v) && v >= 0) {
            s.maxFiles = v;
        } else if (w[0] == "nodevice" && w.size() == 1) {
            s.noDevice = true;
        } else if (w.size() >= 2 && w[1] == function) {
            if (w[0] == "crash" && w.size() == 2)
                s.crash = true;
            else if (w[0] == "hang" && w.size() == 2)
                s.hang = true;
            else if (w[0] == "garbage" && w.size() == 2)
                s.garbage = true;
            else if (w[0] == "slow" && w.size() == 3 && number(w[2], v) && v >= 0)
                s.slowMs = v;
            else if (w[0] == "fail" && w.size() == 3 && number(w[2], v) && v >= INT32_MIN && v <= INT32_MAX) {
                s.fail = true;
                s.failResult = static_cast<int>(v);
            }
        }
    }
    return s;
}

// ---------------------------------------------------------------------------------------
// The call log: one write() per line on an O_APPEND file, so lines of concurrent callers
// never mix.

// The log of one call, opened once for its lines: what a call costs here should
// be the bridge's, not this library's.
class CallLog {
public:
    explicit CallLog(const std::string& folder)
        : fd_(folder.empty() ? -1
                             : ::open((folder + "/calls.log").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644))
    {
    }
    ~CallLog()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    CallLog(const CallLog&) = delete;
    CallLog& operator=(const CallLog&) = delete;

    void line(const std::string& rest) const
    {
        if (fd_ < 0)
            return;
        const std::string text = std::to_string(::getpid()) + " " + std::to_string(gettidNow()) + " " + rest + "\n";
        (void)!::write(fd_, text.data(), text.size());
    }

private:
    int fd_;
};

// Whether the caller keeps to its rule: every operation inside one ismInit/ismExit
// bracket, brackets never nested, and no call while another of the process is running.
std::atomic<bool> bracketOpen{false};
std::atomic<int> callsInside{0};

// ---------------------------------------------------------------------------------------
// The device's files: their order, names and space.

struct DeviceFile {
    std::string name;
    long long size = 0;
};

// Names the folder can hold and a listing line can show.
bool validName(const char* name)
{
    if (name == nullptr)
        return false;
    std::string_view n(name);
    if (n.empty() || n.size() > kLongestName || n == "." || n == "..")
        return false;
    return n.find_first_of(" :/\\\n") == std::string_view::npos;
}

long long sectorsFor(long long bytes)
{
    return (bytes + kSectorBytes - 1) / kSectorBytes;
}

// The order file says where each name stands; a file put into files/ by hand joins the end
// (sorted by name), and a name whose file has gone is dropped. Each file is looked at once:
// the library is timed against the virtual device, and should not stand for a slow one.
std::vector<DeviceFile> loadFiles(const std::string& folder)
{
    std::string filesDir = folder + "/files";
    std::unordered_map<std::string, long long> present;
    if (DIR* d = ::opendir(filesDir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string n = e->d_name;
            struct stat st {};
            if (n != "." && n != ".." && ::stat((filesDir + "/" + n).c_str(), &st) == 0 && S_ISREG(st.st_mode))
                present.emplace(n, static_cast<long long>(st.st_size));
        }
        ::closedir(d);
    }
    std::vector<DeviceFile> files;
    std::unordered_set<std::string> listed;
    std::string order;
    if (readWhole(folder + "/order", order)) {
        std::size_t pos = 0;
        while (pos < order.size()) {
            std::size_t end = order.find('\n', pos);
            if (end == std::string::npos)
                end = order.size();
            std::string n = order.substr(pos, end - pos);
            pos = end + 1;
            auto there = present.find(n);
            if (!n.empty() && there != present.end() && listed.insert(n).second)
                files.push_back({n, there->second});
        }
    }
    std::vector<DeviceFile> extra;
    for (const auto& [n, size] : present)
        if (listed.count(n) == 0)
            extra.push_back({n, size});
    std::sort(extra.begin(), extra.end(), [](const DeviceFile& a, const DeviceFile& b) { return a.name < b.name; });
    files.insert(files.end(), extra.begin(), extra.end());
    return files;
}

bool saveOrder(const std::string& folder, const std::vector<DeviceFile>& files)
{
    std::string text;
    for (const DeviceFile& f : files)
        text += f.name + "\n";
    return replaceFile(folder, folder + "/order", text);
}

long long freeSectors(const Switches& s, const std::vector<DeviceFile>& files)
{
    long long used = 0;
    for (const DeviceFile& f : files)
        used += sectorsFor(f.size);
    return used < s.sectors ? s.sectors - used : 0;
}

int findFile(const std::vector<DeviceFile>& files, const char* name)
{
    for (std::size_t i = 0; i < files.size(); ++i)
        if (files[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// Calls of several processes on one folder take turns on its files.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder)
        : fd_(::open((folder + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644))
    {
        if (fd_ >= 0)
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        ::mkdir((folder + "/files").c_str(), 0755);
    }
    ~FolderLock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_;
};

std::string listingText(const Switches& s, const std::vector<DeviceFile>& files)
{
    std::string text;
    char line[128];
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::snprintf(line, sizeof line, "%3d:%8lld ", static_cast<int>(i), files[i].size);
        text += line;
        text += files[i].name;
        text += '\n';
    }
    long long free = freeSectors(s, files);
    std::snprintf(line, sizeof line, "%5lld sectors (%lld bytes free)\n", free, free * kSectorBytes);
    text += line;
    return text;
}

// ---------------------------------------------------------------------------------------
// What every call shares: the log lines, the bracket count and the switches.

[[noreturn]] void crashNow()
{
    // A real fault, as a broken library would make: a store to a page nobody may
    // touch (not a null pointer, which a sanitizer would report as its own finding),
    // with the fault's default action, so that a sanitizer's handler does not turn
    // the crash into an exit.
    std::signal(SIGSEGV, SIG_DFL);
    void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page != MAP_FAILED)
        *static_cast<volatile int*>(page) = 1;
    std::raise(SIGSEGV);
    std::abort();
}

[[noreturn]] void hangNow()
{
    for (;;)
        ::sleep(1000);
}

class Call {
public:
    Call(const char* function, const std::string& args)
        : function_(function), folder_(deviceFolder()), log_(folder_)
    {
        std::string name = function;
        if (callsInside.fetch_add(1) > 0)
            log_.line("VIOLATION " + name + " overlapping");
        if (name == "ismInit") {
            if (bracketOpen.exchange(true))
                log_.line("VIOLATION ismInit inside-bracket");
        } else if (name == "ismExit") {
            if (!bracketOpen.exchange(false))
                log_.line("VIOLATION ismExit outside-bracket");
        } else if (!bracketOpen.load()) {
            log_.line("VIOLATION " + name + " outside-bracket");
        }
        log_.line(args.empty() ? name : name + " " + args);
        if (!folder_.empty())
            switches_ = readSwitches(folder_, function);
    }
    ~Call() { callsInside.fetch_sub(1); }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    // Applies the switches that come before any work; true when the call is decided,
    // with its result in `result`.
    bool decided(int& result) const
    {
        if (switches_.crash)
            crashNow();
        if (switches_.hang)
            hangNow();
        sleepMs(switches_.slowMs);
        std::string name = function_;
        bool bracket = name == "ismInit" || name == "ismExit";
        if (folder_.empty() || (switches_.noDevice && !bracket)) {
            result = kNoDevice;
            return true;
        }
        if (switches_.fail) {
            result = switches_.failResult;
            return true;
        }
        return false;
    }

    int end(int result) const
    {
        log_.line(std::string("end ") + function_ + " " + std::to_string(result));
        return result;
    }

    const std::string& folder() const { return folder_; }
    const Switches& switches() const { return switches_; }

private:
    const char* function_;
    std::string folder_;
    CallLog log_;
    Switches switches_;
};

} // namespace

// ---------------------------------------------------------------------------------------
// The library's interface.

TESTPECE_EXPORT int ismInit(void)
{
    Call call("ismInit", "");
    int result = 0;
    if (!call.decided(result))
        result = 0;
    return call.end(result);
}

TESTPECE_EXPORT int ismExit(void)
{
    Call call("ismExit", "");
    int result = 0;
    if (!call.decided(result))
        result = 0;
    return call.end(result);
}

TESTPECE_EXPORT int ismGetVersion(void* record, int mode)
{
    auto* bytes = static_cast<unsigned char*>(record);
    std::string size = bytes == nullptr ? "(null)" : std::to_string(bytes[0] | bytes[1] << 8);
    Call call("ismGetVersion", size + " " + std::to_string(mode));
    int result = 0;
    if (call.decided(result))
        return call.end(result);
    // The record's own size tells a caller that passes the wrong record.
    if (bytes == nullptr || (bytes[0] | bytes[1] << 8) != 32 || mode != 1)
        return call.end(kFailed);
    unsigned word = call.switches().garbage ? 0xFFFFu
                                            : static_cast<unsigned>(call.switches().biosMajor << 8 | call.switches().biosMinor);
    bytes[4] = static_cast<unsigned char>(word & 0xFF);
    bytes[5] = static_cast<unsigned char>(word >> 8);
    return call.end(0);
}

TESTPECE_EXPORT int ismPFFSDir(char* buffer, int length, int mode)
{
    Call call("ismPFFSDir", std::to_string(length) + " " + std::to_string(mode));
    int result = 0;
    if (call.decided(result))
        return call.end(result);
    if (buffer == nullptr || length < 1 || mode != 0)
        return call.end(kFailed);
    if (call.switches().garbage) {
        // A whole buffer of text with no line end and no NUL: a reader must not trust it.
        static const char pattern[] = "garbage ";
        for (int i = 0; i < length; ++i)
            buffer[i] = pattern[i % (sizeof pattern - 1)];
        return call.end(0);
    }
    std::string text;
    {
        FolderLock lock(call.folder());
        text = listingText(call.switches(), loadFiles(call.folder()));
    }
    // Cut to the buffer as the device does: what fits before the NUL, lines cut anywhere.
    std::size_t kept = std::min(text.size(), static_cast<std::size_t>(length - 1));
    std::memcpy(buffer, text.data(), kept);
    buffer[kept] = '\0';
    return call.end(0);
}

TESTPECE_EXPORT int ismPFFSRead(const char* deviceName, const char* pcPath)
{
    Call call("ismPFFSRead", escaped(deviceName) + " " + escaped(pcPath));
    int result = 0;
    if (call.decided(result))
        return call.end(result);
    if (!validName(deviceName))
        return call.end(kBadName);
    if (pcPath == nullptr)
        return call.end(kFailed);
    std::string data;
    {
        // Every plain file in files/ is listed, so reading it straight is the same answer.
        FolderLock lock(call.folder());
        if (!readWhole(call.folder() + "/files/" + deviceName, data))
            return call.end(kFailed);
    }
    return call.end(writeFile(pcPath, data) ? 0 : kFailed);
}

TESTPECE_EXPORT int ismPFFSWrite(const char* deviceName, const char* pcPath)
{
    Call call("ismPFFSWrite", escaped(deviceName) + " " + escaped(pcPath));
    int result = 0;
    if (call.decided(result))
        return call.end(result);
    if (!validName(deviceName))
        return call.end(kBadName);
    std::string data;
    if (pcPath == nullptr || !readWhole(pcPath, data))
        return call.end(kFailed);
    FolderLock lock(call.folder());
    std::vector<DeviceFile> files = loadFiles(call.folder());
    int existing = findFile(files, deviceName);
    if (existing < 0 && static_cast<long long>(files.size()) >= call.switches().maxFiles)
        return call.end(kDirectoryFull);
    // Writing over a file gives its sectors back first.
    long long freeing = existing < 0 ? 0 : sectorsFor(files[static_cast<std::size_t>(existing)].size);
    if (sectorsFor(static_cast<long long>(data.size())) > freeSectors(call.switches(), files) + freeing)
        return call.end(kFull);
    if (!replaceFile(call.folder(), call.folder() + "/files/" + deviceName, data))
        return call.end(kFailed);
    if (existing < 0) {
        files.push_back({deviceName, static_cast<long long>(data.size())});
        if (!saveOrder(call.folder(), files))
            return call.end(kFailed);
    }
    return call.end(0);
}

TESTPECE_EXPORT int ismPFFSDelete(const char* deviceName)
{
    Call call("ismPFFSDelete", escaped(deviceName));
    int result = 0;
    if (call.decided(result))
        return call.end(result);
    if (!validName(deviceName))
        return call.end(kBadName);
    FolderLock lock(call.folder());
    std::vector<DeviceFile> files = loadFiles(call.folder());
    int existing = findFile(files, deviceName);
    if (existing < 0 || ::unlink((call.folder() + "/files/" + deviceName).c_str()) != 0)
        return call.end(kFailed);
    files.erase(files.begin() + existing);
    return call.end(saveOrder(call.folder(), files) ? 0 : kFailed);
}

TESTPECE_EXPORT int ismWriteSrfFile(const char* pcPath, int mode)
{
    Call call("ismWriteSrfFile", escaped(pcPath) + " " + std::to_string(mode));
    int result = 0;
    if (call.decided(result))
        return call.end(result);
    std::string data;
    if (pcPath == nullptr || mode != 1 || !readWhole(pcPath, data))
        return call.end(kFailed);
    // The image a test looks at to see what was started.
    return call.end(replaceFile(call.folder(), call.folder() + "/started.srf", data) ? 0 : kFailed);
}

TESTPECE_EXPORT int ismRTCSet(int year, int month, int day, int hour, int minute, int second)
{
    char args[96];
    std::snprintf(args, sizeof args, "%d %d %d %d %d %d", year, month, day, hour, minute, second);
    Call call("ismRTCSet", args);
    int result = 0;
    if (call.decided(result))
        return call.end(result);
    static const int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = year % 4 == 0; // every fourth year within 2000-2099
    if (year < 2000 || year > 2099 || month < 1 || month > 12 || day < 1 ||
        day > monthDays[month - 1] + (month == 2 && leap ? 1 : 0) || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59)
        return call.end(kFailed);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d\n", year, month, day, hour, minute, second);
    return call.end(replaceFile(call.folder(), call.folder() + "/clock", text) ? 0 : kFailed);
}
