// The host program run as a user runs it, on hostile files and settings:
// every failure is one short printable line, and leaves INPUT and OUTPUT as
// they were.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

const std::string kProgram = DRAVOLIMEX_HOST_PROGRAM;
const std::string kSample = DRAVOLIMEX_SAMPLE_IMAGE;

struct Limits {
    rlim_t fileSize = RLIM_INFINITY;
    rlim_t addressSpace = RLIM_INFINITY;
};

struct Outcome {
    int exitCode = -1;    // -1 when the program did not exit by itself
    std::string output;   // standard output and error
    long peakKilobytes = 0;
};

std::string ReadBytes(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(std::string const& path, std::string const& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs `program` with `args` in `folder`; a program name without a slash is
// looked up in `path`, as a shell does.
Outcome RunProgram(std::vector<std::string> args, Limits limits = {}, std::string const& folder = "",
            std::string const& program = kProgram, std::string const& path = "") {
    // ctest runs the tests side by side, each in its own process.
    const std::string log = ::testing::TempDir() + "dravolimex_program_output." + std::to_string(getpid());
    const pid_t child = fork();
    if (child == 0) {
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(out, 2);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit fileSize{limits.fileSize, limits.fileSize};
        const rlimit addressSpace{limits.addressSpace, limits.addressSpace};
        if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0 || setrlimit(RLIMIT_AS, &addressSpace) != 0) _exit(126);
        if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
        if (!path.empty()) setenv("PATH", path.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp(program.c_str(), argv.data());
        _exit(127);
    }
    Outcome outcome;
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child) return outcome;
    if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
    outcome.output = ReadBytes(log);
    unlink(log.c_str());
    outcome.peakKilobytes = usage.ru_maxrss;
    return outcome;
}

// One line of printable text, short enough to read.
void ExpectOneShortLine(Outcome const& o, std::string const& complaint) {
    EXPECT_GT(o.exitCode, 0) << o.output;
    EXPECT_NE(o.output.find(complaint), std::string::npos) << o.output;
    EXPECT_EQ(std::count(o.output.begin(), o.output.end(), '\n'), 1) << o.output;
    EXPECT_TRUE(std::all_of(o.output.begin(), o.output.end() - 1, [](char c) { return c >= 0x20 && c < 0x7F; }))
        << o.output;
    EXPECT_LT(o.output.size(), 300u) << o.output;
}

// A folder of its own per test, so that a file left behind shows.
struct HostProgram : ::testing::Test {
    std::string folder;

    void SetUp() override {
        folder = ::testing::TempDir() + "dravolimex_program-XXXXXX";
        ASSERT_NE(mkdtemp(folder.data()), nullptr);
    }
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }

    std::string file(std::string const& name) const { return folder + "/" + name; }
    std::vector<std::string> listing() const {
        std::vector<std::string> names;
        if (DIR* dir = opendir(folder.c_str())) {
            while (dirent* entry = readdir(dir)) names.push_back(entry->d_name);
            closedir(dir);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Filtering a file onto itself with too little room for the result: the
// write fails part-way and the input stays whole.
TEST_F(HostProgram, FailedWriteOntoTheInputLeavesItWhole) {
    const std::string image = file("image.ppm");
    WriteBytes(image, ReadBytes(kSample));
    const std::vector<std::string> before = listing();
    const Outcome o = RunProgram({image, image}, Limits{8 * 1024});
    ExpectOneShortLine(o, "File too large");
    EXPECT_EQ(ReadBytes(image), ReadBytes(kSample));
    EXPECT_EQ(listing(), before);
}

TEST_F(HostProgram, FullDeviceIsReportedWithTheSystemsReason) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
    ExpectOneShortLine(RunProgram({kSample, "/dev/full"}), "No space left on device");
}

TEST_F(HostProgram, EndlessInputIsRefusedAtItsFirstBytes) {
    const Outcome o = RunProgram({"/dev/zero", file("out.ppm")});
    ExpectOneShortLine(o, "not a binary PGM, PPM or PFM file");
    EXPECT_EQ(listing(), (std::vector<std::string>{".", ".."}));
}

// Only the pixels the header announces are read: a tiny image followed by
// 512 MB costs what the tiny image alone costs.
TEST_F(HostProgram, DataAfterThePixelsIsNeverRead) {
    const std::string alone = file("alone.pgm"), followed = file("followed.pgm");
    WriteBytes(alone, "P5\n1 1\n255\n\x80");
    WriteBytes(followed, "P5\n1 1\n255\n\x80");
    ASSERT_EQ(truncate(followed.c_str(), off_t(512) << 20), 0);  // a sparse tail of zeros
    const Outcome small = RunProgram({alone, file("a.pgm")});
    const Outcome large = RunProgram({followed, file("b.pgm")});
    ASSERT_EQ(small.exitCode, 0) << small.output;
    ASSERT_EQ(large.exitCode, 0) << large.output;
    EXPECT_EQ(ReadBytes(file("a.pgm")), ReadBytes(file("b.pgm")));
    EXPECT_LT(large.peakKilobytes, small.peakKilobytes + 16 * 1024);
}

TEST_F(HostProgram, EscapeBytesInAHeaderNeverReachTheTerminal) {
    const std::string bad = file("bad.ppm");
    WriteBytes(bad, "P6\n\x1b]0;title\x07\x1b[2J" + std::string(1 << 20, 'A') + " 1\n255\n");
    ExpectOneShortLine(RunProgram({bad, file("out.ppm")}), "bad width '\\x1B]0;title\\x07\\x1B[2JAAAA");
}

TEST_F(HostProgram, UnusableNumbersAreRefusedNamingTheKey) {
    for (const char* setting : {"ScV1=nan", "Ints=inf", "LPFF=1e39", "ScV2= 1"}) {
        SCOPED_TRACE(setting);
        ExpectOneShortLine(RunProgram({kSample, file("out.ppm"), setting}), std::string("bad setting '") + setting);
    }
    EXPECT_EQ(listing(), (std::vector<std::string>{".", ".."}));
}

// An image the memory cannot hold is a message a user can act on, whether
// the host's allocation fails or the plug-in's (result code -108).
TEST_F(HostProgram, OutOfMemoryNamesTheImage) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit here";
#endif
    const std::string large = file("large.ppm");
    const std::string header = "P6\n4000 3000\n65535\n";
    WriteBytes(large, header);
    ASSERT_EQ(truncate(large.c_str(), off_t(header.size() + 4000 * 3000 * 6)), 0);
    // 72 MB of samples: the image does not fit in the first limit, the
    // buffers the host serves not in the second, the plug-in's planes not
    // in the third.
    for (rlim_t megabytes : {50, 100, 600}) {
        SCOPED_TRACE(megabytes);
        ExpectOneShortLine(RunProgram({large, file("out.ppm")}, Limits{RLIM_INFINITY, megabytes << 20}),
                           "not enough memory to filter a 4000 x 3000 image");
    }
}

// The default module is the one beside the program's own file, however
// the program was found.
TEST_F(HostProgram, FindsItsModuleWhenStartedThroughThePath) {
    const std::string bin = kProgram.substr(0, kProgram.rfind('/'));
    const Outcome o = RunProgram({kSample, "out.ppm"}, {}, folder, "dravolimex-host", bin + ":/bin:/usr/bin");
    EXPECT_EQ(o.exitCode, 0) << o.output;
    EXPECT_EQ(ReadBytes(file("out.ppm")).size(), ReadBytes(kSample).size());
}

// A bare module name is a file in the current folder, never a library
// found along the system's search path.
TEST_F(HostProgram, BareModuleNameIsAFileInTheCurrentFolder) {
    const std::string bin = kProgram.substr(0, kProgram.rfind('/'));
    EXPECT_EQ(RunProgram({"--module", "Dravolimex.so", kSample, file("out.ppm")}, {}, bin).exitCode, 0);
    setenv("LD_LIBRARY_PATH", bin.c_str(), 1);
    const Outcome elsewhere = RunProgram({"--module", "Dravolimex.so", kSample, file("elsewhere.ppm")}, {}, folder);
    const Outcome system = RunProgram({"--module", "libc.so.6", kSample, file("system.ppm")}, {}, folder);
    unsetenv("LD_LIBRARY_PATH");
    ExpectOneShortLine(elsewhere, "cannot load the plug-in Dravolimex.so");
    ExpectOneShortLine(system, "cannot load the plug-in libc.so.6");
    EXPECT_EQ(listing(), (std::vector<std::string>{".", "..", "out.ppm"}));
}

}  // namespace
