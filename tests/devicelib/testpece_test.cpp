// The stand-in device library, loaded with dlopen as the bridge loads it.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

struct Pece {
    int (*init)();
    int (*exit)();
    int (*getVersion)(void*, int);
    int (*dir)(char*, int, int);
    int (*read)(const char*, const char*);
    int (*write)(const char*, const char*);
    int (*remove)(const char*);
    int (*writeSrf)(const char*, int);
    int (*rtcSet)(int, int, int, int, int, int);
};

// F is deduced from the table field, so one helper fits every signature. ASSERT_NE returns only
// from this function, so a missing symbol is reported but the caller goes on to the next one.
template <typename F>
void resolve(void* handle, const char* name, F& function)
{
    function = reinterpret_cast<F>(dlsym(handle, name));
    ASSERT_NE(function, nullptr) << name << ": " << dlerror();
}

// The same nine names, in the order of the table; the nodevice check calls each of them once.
const char* const kFunctions[] = {"ismInit",      "ismExit",       "ismGetVersion",   "ismPFFSDir", "ismPFFSRead",
                                  "ismPFFSWrite", "ismPFFSDelete", "ismWriteSrfFile", "ismRTCSet"};

// A file that cannot be opened yields an empty string, with no error.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Truncates first, so a shorter text never keeps the tail of a longer one; used for switches and
// PC files.
void writeFile(const fs::path& path, const std::string& data)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

// The same thread number the library writes into each log line, so logLines can build the prefix
// it expects.
long threadId()
{
    return static_cast<long>(syscall(SYS_gettid));
}

class DeviceLib : public ::testing::Test {
protected:
    // The handle and the table are static and shared by every test. RTLD_NOW makes an unresolved
    // symbol fail here rather than at the first call.
    static void SetUpTestSuite()
    {
        handle_ = dlopen(TESTPECE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
        resolve(handle_, "ismInit", pece_.init);
        resolve(handle_, "ismExit", pece_.exit);
        resolve(handle_, "ismGetVersion", pece_.getVersion);
        resolve(handle_, "ismPFFSDir", pece_.dir);
        resolve(handle_, "ismPFFSRead", pece_.read);
        resolve(handle_, "ismPFFSWrite", pece_.write);
        resolve(handle_, "ismPFFSDelete", pece_.remove);
        resolve(handle_, "ismWriteSrfFile", pece_.writeSrf);
        resolve(handle_, "ismRTCSet", pece_.rtcSet);
    }

    // mkdtemp fills in the XXXXXX of the writable buffer in place. The library reads TESTPECE_DIR
    // at every call, so setting it here takes effect at once for the already loaded library.
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "testpece-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        device_ = root_ / "device";
        pc_ = root_ / "pc";
        fs::create_directories(device_);
        fs::create_directories(pc_);
        setenv("TESTPECE_DIR", device_.c_str(), 1);
    }

    void TearDown() override
    {
        unsetenv("TESTPECE_DIR");
        fs::remove_all(root_);
    }

    // The library reads this file again only when its stat (inode, size, modification time)
    // differs from the last one it saw.
    void switches(const std::string& text) { writeFile(device_ / "switches", text); }

    std::string pcFile(const std::string& name, const std::string& data)
    {
        writeFile(pc_ / name, data);
        return (pc_ / name).string();
    }

    // One operation as the program makes it: ismInit, the operation, ismExit.
    int bracket(const std::function<int()>& operation)
    {
        // The results of ismInit and ismExit are dropped; only the operation's result is returned.
        pece_.init();
        int result = operation();
        pece_.exit();
        return result;
    }

    int put(const std::string& name, const std::string& data)
    {
        // Every put reuses put.tmp, overwriting the source of the previous put.
        std::string path = pcFile("put.tmp", data);
        return bracket([&] { return pece_.write(name.c_str(), path.c_str()); });
    }

    std::string listing(int length = 4096)
    {
        // Filled with 0x55 so strnlen stops at the NUL the library writes, or at the buffer's end
        // when none was written.
        std::vector<char> buffer(static_cast<std::size_t>(length), '\x55');
        EXPECT_EQ(bracket([&] { return pece_.dir(buffer.data(), length, 0); }), 0);
        return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
    }

    int biosWord(int* result = nullptr)
    {
        // Byte 0 is 32 and byte 1 is 0, so the library reads a record size of 32 (low byte first).
        // It writes the word into bytes 4 and 5, low byte first: the default bios 1.20 gives 1<<8
        // | 20 = 0x0114.
        unsigned char record[32] = {32};
        int r = bracket([&] { return pece_.getVersion(record, 1); });
        if (result != nullptr)
            *result = r;
        return record[4] | record[5] << 8;
    }

    // Each function once, with arguments that would succeed on a device holding "a.pex".
    int callByName(const std::string& function)
    {
        // Everything an operation needs is made before the branch, because the lambdas capture it
        // by reference. image.srf holds "image", which is what a successful ismPFFSWrite puts into
        // a.pex.
        unsigned char record[32] = {32};
        char buffer[4096];
        std::string out = (pc_ / "out.bin").string();
        std::string image = pcFile("image.srf", "image");
        // The bracket calls themselves are made bare, never wrapped in a bracket.
        if (function == "ismInit")
            return pece_.init();
        if (function == "ismExit")
            return pece_.exit();
        std::function<int()> operation;
        if (function == "ismGetVersion")
            operation = [&] { return pece_.getVersion(record, 1); };
        else if (function == "ismPFFSDir")
            operation = [&] { return pece_.dir(buffer, sizeof buffer, 0); };
        else if (function == "ismPFFSRead")
            operation = [&] { return pece_.read("a.pex", out.c_str()); };
        else if (function == "ismPFFSWrite")
            operation = [&] { return pece_.write("a.pex", image.c_str()); };
        else if (function == "ismPFFSDelete")
            operation = [&] { return pece_.remove("a.pex"); };
        else if (function == "ismWriteSrfFile")
            operation = [&] { return pece_.writeSrf(image.c_str(), 1); };
        else if (function == "ismRTCSet")
            operation = [&] { return pece_.rtcSet(2024, 1, 2, 3, 4, 5); };
        else
            ADD_FAILURE() << function;
        // An unknown name has already added a failure; 0 is returned without a call.
        return operation ? bracket(operation) : 0;
    }

    // The log's lines of this process, without the process and thread numbers (checked here).
    std::vector<std::string> logLines()
    {
        // Every line must carry this process's number and the calling thread's; substr with min
        // keeps a line shorter than the prefix from throwing.
        std::vector<std::string> lines;
        std::istringstream in(readFile(device_ / "calls.log"));
        std::string prefix = std::to_string(getpid()) + " " + std::to_string(threadId()) + " ";
        for (std::string line; std::getline(in, line);) {
            EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
            lines.push_back(line.substr(std::min(prefix.size(), line.size())));
        }
        return lines;
    }

    static inline void* handle_ = nullptr;
    static inline Pece pece_{};
    fs::path root_, device_, pc_;
};

TEST_F(DeviceLib, ListingForm)
{
    // Numbers for the defaults, 128 sectors of 4096 bytes: empty gives 128 × 4096 = 524288 free.
    // 4097 bytes take 2 sectors and 0 bytes none, so 126 remain, 516096 bytes. With 5000 bytes (2
    // sectors) and 2 bytes (1 sector), 125 remain. A length of 10 keeps 9 characters before the
    // NUL, "  0:" and five blanks of the padded size; a length of 1 keeps only the NUL.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::size_t>> writes;
        int length;
        std::string text;
    } cases[] = {
        {"empty", {}, 4096, "  128 sectors (524288 bytes free)\n"},
        {"one file", {{"a.pex", 3}}, 4096, "  0:       3 a.pex\n  127 sectors (520192 bytes free)\n"},
        {"two files, an empty one taking no sector",
         {{"b.pex", 4097}, {"a.pex", 0}},
         4096,
         "  0:    4097 b.pex\n  1:       0 a.pex\n  126 sectors (516096 bytes free)\n"},
        {"a write over a name keeps its place",
         {{"a", 1}, {"b", 2}, {"a", 5000}},
         4096,
         "  0:    5000 a\n  1:       2 b\n  125 sectors (512000 bytes free)\n"},
        {"cut to the buffer", {{"a.pex", 3}}, 10, "  0:     "},
        {"a buffer of one byte", {}, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing the whole folder also drops the switches file and the order file, so each case
        // starts on an empty device with the default switches.
        fs::remove_all(device_);
        fs::create_directories(device_);
        for (const auto& [name, size] : c.writes)
            ASSERT_EQ(put(name, std::string(size, 'x')), 0);
        // Eight bytes more than the length passed, so the byte at index length shows whether the
        // library wrote beyond its bound.
        std::vector<char> buffer(static_cast<std::size_t>(c.length) + 8, '\x55');
        ASSERT_EQ(bracket([&] { return pece_.dir(buffer.data(), c.length, 0); }), 0);
        EXPECT_EQ(std::string(buffer.data()), c.text);
        EXPECT_EQ(buffer[static_cast<std::size_t>(c.length)], '\x55');  // nothing past the length
    }
}

TEST_F(DeviceLib, WriteReadDeleteRoundTrip)
{
    std::string data;
    // Multiplying by the odd number 7 walks through all 256 byte values, zero among them, so the
    // copy must be byte-exact.
    for (int i = 0; i < 10000; ++i)
        data += static_cast<char>(i * 7);
    // These bytes pass the name check, which refuses only blank, colon, slash, backslash, newline,
    // "." and "..", the empty name and names longer than 24 bytes.
    const std::string name = "\x83\x51\x81\x5b.pex";  // CP932, passed through as bytes
    std::string source = pcFile("source.bin", data);
    std::string copy = (pc_ / "copy.bin").string();

    ASSERT_EQ(bracket([&] { return pece_.write(name.c_str(), source.c_str()); }), 0);
    EXPECT_EQ(readFile(device_ / "files" / name), data);
    ASSERT_EQ(bracket([&] { return pece_.read(name.c_str(), copy.c_str()); }), 0);
    EXPECT_EQ(readFile(copy), data);

    // A delete closes the gap; nothing but the files stays behind in files/.
    ASSERT_EQ(put("b", "bb"), 0);
    ASSERT_EQ(put("c", "ccc"), 0);
    ASSERT_EQ(bracket([&] { return pece_.remove("b"); }), 0);
    // 10000 bytes take 3 sectors and 3 bytes take 1, leaving 124 × 4096 = 507904 bytes.
    EXPECT_EQ(listing(), "  0:   10000 " + name + "\n  1:       3 c\n  124 sectors (507904 bytes free)\n");
    std::vector<std::string> held;
    for (const auto& entry : fs::directory_iterator(device_ / "files"))
        held.push_back(entry.path().filename().string());
    std::sort(held.begin(), held.end());  // byte order: the CP932 lead byte last
    EXPECT_EQ(held, (std::vector<std::string>{"c", name}));

    ASSERT_EQ(bracket([&] { return pece_.remove(name.c_str()); }), 0);
    // Once deleted, the device file cannot be read, so the read gives 1.
    EXPECT_EQ(bracket([&] { return pece_.read(name.c_str(), copy.c_str()); }), 1);
}

TEST_F(DeviceLib, NaturalErrors)
{
    struct Case {
        const char* what;
        const char* switches;
        std::function<int()> operation;
        int result;
        std::string listing;  // afterwards; empty: not looked at
    } cases[] = {
        {"a file beyond the free sectors", "sectors 2\n", [&] { return put("a", std::string(8193, 'a')); }, 1005,
         "    2 sectors (8192 bytes free)\n"},
        {"a write over a file may use its sectors", "sectors 2\n",
         [&] {
             EXPECT_EQ(put("a", std::string(8192, 'a')), 0);
             return put("a", std::string(8192, 'b'));
         },
         0,
         "  0:    8192 a\n    0 sectors (0 bytes free)\n"},
        {"a new name beyond the directory", "maxfiles 1\n",
         [&] {
             EXPECT_EQ(put("a", "a"), 0);
             return put("b", "b");
         },
         1006, "  0:       1 a\n  127 sectors (520192 bytes free)\n"},
        {"a write over a name in a full directory", "maxfiles 1\n",
         [&] {
             EXPECT_EQ(put("a", "a"), 0);
             return put("a", "aa");
         },
         0,
         "  0:       2 a\n  127 sectors (520192 bytes free)\n"},
        {"reading a missing file", "", [&] { return bracket([&] { return pece_.read("none", "/dev/null"); }); }, 1, ""},
        {"deleting a missing file", "", [&] { return bracket([&] { return pece_.remove("none"); }); }, 1, ""},
        {"writing a missing PC file", "",
         [&] { return bracket([&] { return pece_.write("a", (pc_ / "none").c_str()); }); }, 1,
         "  128 sectors (524288 bytes free)\n"},
        {"reading into an unwritable PC path", "",
         [&] {
             EXPECT_EQ(put("a", "a"), 0);
             // The pc/none folder does not exist, so the output file cannot be created.
             return bracket([&] { return pece_.read("a", (pc_ / "none" / "a").c_str()); });
         },
         1, ""},
        {"reading a pipe where a file should be", "",
         [&] {
             fs::create_directories(device_ / "files");
             // The library opens without blocking and accepts only regular files, so a FIFO with
             // no writer is refused at once instead of stalling the test.
             EXPECT_EQ(::mkfifo((device_ / "files" / "p").c_str(), 0600), 0);
             return bracket([&] { return pece_.read("p", (pc_ / "p").c_str()); });
         },
         1, ""},
        {"a name with a blank", "", [&] { return put("a b", "x"); }, 1007, ""},
        {"a name of 25 bytes", "", [&] { return put(std::string(25, 'n'), "x"); }, 1007, ""},
        {"a name out of the folder", "", [&] { return put("../order", "x"); }, 1007, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(device_);
        fs::create_directories(device_);
        switches(c.switches);
        EXPECT_EQ(c.operation(), c.result);
        if (!c.listing.empty()) {
            EXPECT_EQ(listing(), c.listing);
        }
    }
}

TEST_F(DeviceLib, FailAndNoDevice)
{
    struct Case {
        const char* switches;
        const char* function;
        int result;
    } cases[] = {
        {"fail ismPFFSWrite 1005\n", "ismPFFSWrite", 1005},
        {"fail ismPFFSRead 1001\n", "ismPFFSRead", 1001},
        {"fail ismGetVersion -1\n", "ismGetVersion", -1},
        {"fail ismRTCSet 7\n", "ismRTCSet", 7},
        {"fail ismPFFSDir 1001\nfail ismPFFSDelete 2\n", "ismPFFSDelete", 2},
        {"fail ismPFFSRead 1001\n", "ismPFFSWrite", 0},  // another function's switch
        {"# a comment\nfail ismPFFSWrite\nfial ismPFFSWrite 3\n", "ismPFFSWrite", 0},  // lines not understood
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.switches);
        // Each case starts with a.pex holding "old"; the switches of the previous case were
        // cleared at its end.
        ASSERT_EQ(put("a.pex", "old"), 0);
        switches(c.switches);
        EXPECT_EQ(callByName(c.function), c.result);
        switches("");
        // A failed call did nothing: the device still holds the old file.
        EXPECT_EQ(readFile(device_ / "files" / "a.pex"), c.result == 0 ? "image" : "old");
    }

    ASSERT_EQ(put("a.pex", "old"), 0);
    switches("nodevice\n");
    for (const char* function : kFunctions) {
        bool bracketCall = std::string(function) == "ismInit" || std::string(function) == "ismExit";
        // With nodevice, only the bracket calls still succeed; every other call gives -1 before
        // touching the folder.
        EXPECT_EQ(callByName(function), bracketCall ? 0 : -1) << function;
    }
    EXPECT_EQ(readFile(device_ / "files" / "a.pex"), "old");
    switches("");
    // The switches file changed, so the library reads it again and the device is back.
    EXPECT_EQ(callByName("ismGetVersion"), 0);  // read again at the next call

    // A folder that does not exist, or no variable at all, leaves no folder; then every call,
    // ismInit included, gives -1.
    setenv("TESTPECE_DIR", (root_ / "none").c_str(), 1);
    EXPECT_EQ(callByName("ismGetVersion"), -1);
    EXPECT_EQ(callByName("ismPFFSDir"), -1);
    unsetenv("TESTPECE_DIR");
    EXPECT_EQ(callByName("ismGetVersion"), -1);
    EXPECT_EQ(callByName("ismPFFSWrite"), -1);
}

TEST_F(DeviceLib, VersionAndGarbage)
{
    int result = 0;
    // The default bios 1.20 gives 0x0114, and 1.18 gives 0x0112.
    EXPECT_EQ(biosWord(&result), 0x0114);
    EXPECT_EQ(result, 0);
    switches("bios 1.18\n");
    EXPECT_EQ(biosWord(), 0x0112);
    switches("garbage ismGetVersion\n");
    EXPECT_EQ(biosWord(&result), 0xFFFF);
    EXPECT_EQ(result, 0);

    // A first byte of 30 is a record size other than 32, so the call fails with 1.
    unsigned char wrongSize[32] = {30};
    EXPECT_EQ(bracket([&] { return pece_.getVersion(wrongSize, 1); }), 1);

    switches("garbage ismPFFSDir\n");
    std::vector<char> buffer(64, '\0');
    // garbage fills all 64 bytes with repeats of "garbage ", leaving neither a NUL nor a line end.
    ASSERT_EQ(bracket([&] { return pece_.dir(buffer.data(), 64, 0); }), 0);
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), '\0'), 0);
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), '\n'), 0);
}

TEST_F(DeviceLib, Slow)
{
    switches("slow ismPFFSDir 300\n");
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(callByName("ismPFFSDir"), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(callByName("ismGetVersion"), 0);
    // The slow switch names one function, so another call is not slowed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
}

TEST_F(DeviceLib, CrashAndHangInAChild)
{
    struct Case {
        const char* switches;
        const char* function;
        bool crashes;
    } cases[] = {
        {"crash ismPFFSDir\n", "ismPFFSDir", true},
        {"crash ismInit\n", "ismInit", true},
        {"hang ismPFFSWrite\n", "ismPFFSWrite", false},
        {"hang ismGetVersion\n", "ismGetVersion", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.switches);
        // Removing the log first leaves only the child's lines to check.
        fs::remove(device_ / "calls.log");
        switches(c.switches);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A zero core limit keeps the intended crash from writing a core file.
            rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            callByName(c.function);
            // _exit skips atexit handlers and stdio flushing, so the child does not run the
            // parent's test machinery on its way out.
            _exit(0);
        }
        int status = 0;
        pid_t done = 0;
        // A crash must end the child within 20 seconds; a hang must still be running after 300 ms,
        // then it is killed.
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(c.crashes ? 20000 : 300);
        while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (c.crashes) {
            ASSERT_EQ(done, child);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
        } else {
            EXPECT_EQ(done, 0) << "the child ended";
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        // The call began and never ended.
        std::string log = readFile(device_ / "calls.log");
        // The start line carries the function name after the thread number, and the end line never
        // came, because the crash or hang struck before Call::end.
        EXPECT_NE(log.find(std::string(" ") + c.function), std::string::npos) << log;
        EXPECT_EQ(log.find(std::string("end ") + c.function), std::string::npos) << log;
    }
}

TEST_F(DeviceLib, ImageAndClock)
{
    // The image holds a NUL byte, so the string is built with its length and the check proves a
    // byte copy, not a C-string copy.
    std::string image = pcFile("prog.srf", std::string("\0\1image", 7));
    EXPECT_EQ(bracket([&] { return pece_.writeSrf(image.c_str(), 1); }), 0);
    EXPECT_EQ(readFile(device_ / "started.srf"), std::string("\0\1image", 7));
    EXPECT_EQ(bracket([&] { return pece_.writeSrf((pc_ / "none").c_str(), 1); }), 1);

    struct Case {
        int year, month, day, hour, minute, second;
        int result;
    } cases[] = {
        {2024, 2, 29, 23, 59, 59, 0}, {2000, 1, 1, 0, 0, 0, 0},    {2023, 2, 29, 0, 0, 0, 1},
        {1999, 12, 31, 0, 0, 0, 1},   {2100, 1, 1, 0, 0, 0, 1},    {2024, 13, 1, 0, 0, 0, 1},
        {2024, 4, 31, 0, 0, 0, 1},    {2024, 1, 0, 0, 0, 0, 1},    {2024, 1, 1, 24, 0, 0, 1},
        {2024, 1, 1, 0, 60, 0, 1},    {2024, 1, 1, 0, 0, 60, 1},   {2024, 1, 1, -1, 0, 0, 1},
    };
    for (const Case& c : cases) {
        // Removed before each case, so a refused time is shown by the absence of a clock file.
        fs::remove(device_ / "clock");
        char expected[32];
        snprintf(expected, sizeof expected, "%04d-%02d-%02d %02d:%02d:%02d\n", c.year, c.month, c.day, c.hour,
                 c.minute, c.second);
        SCOPED_TRACE(expected);
        EXPECT_EQ(bracket([&] { return pece_.rtcSet(c.year, c.month, c.day, c.hour, c.minute, c.second); }),
                  c.result);
        EXPECT_EQ(fs::exists(device_ / "clock") ? readFile(device_ / "clock") : "", c.result == 0 ? expected : "");
    }
}

TEST_F(DeviceLib, CallLog)
{
    // The blank in the PC path is logged as \x20, and the device name's 0x83 byte as \x83, keeping
    // one token per argument.
    std::string source = pcFile("a b", "x");
    EXPECT_EQ(bracket([&] { return pece_.write("\x83Q.pex", source.c_str()); }), 0);
    // Outside a bracket the call is flagged first but still runs, giving 1 for the missing file.
    EXPECT_EQ(pece_.remove("none"), 1);  // outside a bracket
    // The second ismInit is flagged as inside a bracket; the first ismExit closes the bracket, so
    // the second is flagged as outside one. Each still returns 0.
    pece_.init();
    pece_.init();
    pece_.exit();
    pece_.exit();
    std::vector<std::string> expected = {
        "ismInit",
        "end ismInit 0",
        "ismPFFSWrite \\x83Q.pex " + pc_.string() + "/a\\x20b",
        "end ismPFFSWrite 0",
        "ismExit",
        "end ismExit 0",
        "VIOLATION ismPFFSDelete outside-bracket",
        "ismPFFSDelete none",
        "end ismPFFSDelete 1",
        "ismInit",
        "end ismInit 0",
        "VIOLATION ismInit inside-bracket",
        "ismInit",
        "end ismInit 0",
        "ismExit",
        "end ismExit 0",
        "VIOLATION ismExit outside-bracket",
        "ismExit",
        "end ismExit 0",
    };
    EXPECT_EQ(logLines(), expected);
}

TEST_F(DeviceLib, OverlappingCalls)
{
    switches("slow ismPFFSDir 400\n");
    pece_.init();
    // The directory call sleeps 400 ms while it counts as running; 100 ms later the main thread's
    // ismGetVersion finds it still inside.
    std::thread slow([&] {
        char buffer[4096];
        pece_.dir(buffer, sizeof buffer, 0);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    unsigned char record[32] = {32};
    pece_.getVersion(record, 1);
    slow.join();
    pece_.exit();
    std::string log = readFile(device_ / "calls.log");
    std::string own = std::to_string(getpid()) + " " + std::to_string(threadId()) + " ";
    // The violation is logged under the main thread's number, by the call that came second; the
    // earlier directory call logs none.
    EXPECT_NE(log.find(own + "VIOLATION ismGetVersion overlapping\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("VIOLATION ismPFFSDir"), std::string::npos) << log;
}

} // namespace
