// The host program run as a user runs it, on hostile files and settings:
// every failure is one short printable line, and leaves INPUT and OUTPUT as
// they were.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <linux/fs.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::string kProgram = DRAVOLIMEX_HOST_PROGRAM;
const std::string kSample = DRAVOLIMEX_SAMPLE_IMAGE;

struct Limits {
    rlim_t fileSize = RLIM_INFINITY;
    rlim_t addressSpace = RLIM_INFINITY;
};

// How the program is started, beyond its arguments.
struct Launch {
    Limits limits;
    std::string folder;              // the working folder; empty: the test's own
    std::string program = kProgram;  // a name without a slash is looked up in `path`, as a shell does
    std::string path;
    uid_t user = 0;                  // with `asUser`: the user the program runs as
    gid_t group = 0;
    bool asUser = false;
    std::vector<int> ignored;        // signals its caller ignores, as nohup ignores SIGHUP
    // Descriptors of the test's that the program has open under its own
    // numbers (the test's, the program's), after its output went to the log.
    std::vector<std::pair<int, int>> descriptors;
    std::vector<int> closed;         // the program's descriptors closed before it starts
};

struct Outcome {
    int exitCode = -1;    // -1 when the program did not exit by itself
    int signal = 0;       // the signal that ended it, if one did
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

// ctest runs the tests side by side, each in its own process.
std::string LogFile() {
    return ::testing::TempDir() + "dravolimex_program_output." + std::to_string(getpid());
}

// Every signal at its default action and none blocked, as a shell starts a
// command: an ignored signal and the blocked set are inherited through exec,
// so whatever the test's own process ignores must not reach the program.
bool DefaultSignals(std::vector<int> const& ignored) {
    for (int s = 1; s < NSIG; ++s)
        if (s != SIGKILL && s != SIGSTOP) std::signal(s, SIG_DFL);
    for (int s : ignored) std::signal(s, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    if (sigprocmask(SIG_SETMASK, &none, nullptr) != 0) return false;
    struct sigaction fileSize{};
    return sigaction(SIGXFSZ, nullptr, &fileSize) == 0 && fileSize.sa_handler == SIG_DFL;
}

// Starts the program with `args`; its output goes to LogFile().
pid_t Start(std::vector<std::string> args, Launch const& how = {}) {
    const std::string log = LogFile();
    const pid_t child = fork();
    if (child != 0) return child;
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(out, 2);
    // dup2 onto itself would leave the descriptor closing on exec.
    for (auto const& d : how.descriptors)
        if (d.first == d.second ? fcntl(d.first, F_SETFD, 0) != 0 : dup2(d.first, d.second) != d.second) _exit(126);
    for (int d : how.closed) close(d);
    if (!DefaultSignals(how.ignored)) _exit(126);
    const rlimit fileSize{how.limits.fileSize, how.limits.fileSize};
    const rlimit addressSpace{how.limits.addressSpace, how.limits.addressSpace};
    const rlimit noCore{0, 0};  // a signal that dumps core leaves no file behind
    if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0 || setrlimit(RLIMIT_AS, &addressSpace) != 0 ||
        setrlimit(RLIMIT_CORE, &noCore) != 0)
        _exit(126);
    if (how.asUser && (setgroups(0, nullptr) != 0 || setgid(how.group) != 0 || setuid(how.user) != 0)) _exit(126);
    if (!how.folder.empty() && chdir(how.folder.c_str()) != 0) _exit(126);
    if (!how.path.empty()) setenv("PATH", how.path.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(how.program.c_str())};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(how.program.c_str(), argv.data());
    _exit(127);
}

Outcome Wait(pid_t child) {
    Outcome outcome;
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child) return outcome;
    if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
    outcome.output = ReadBytes(LogFile());
    unlink(LogFile().c_str());
    outcome.peakKilobytes = usage.ru_maxrss;
    return outcome;
}

Outcome RunProgram(std::vector<std::string> args, Launch const& how) {
    return Wait(Start(std::move(args), how));
}

Outcome RunProgram(std::vector<std::string> args, Limits limits = {}, std::string const& folder = "",
                   std::string const& program = kProgram, std::string const& path = "") {
    Launch how;
    how.limits = limits;
    how.folder = folder;
    how.program = program;
    how.path = path;
    return RunProgram(std::move(args), how);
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

// The names in `folder`, sorted.
std::vector<std::string> Listing(std::string const& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) names.push_back(entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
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
    std::vector<std::string> listing() const { return Listing(folder); }
};

// Where the filtered image goes when the file-size limit is too small for
// it. The program itself must turn the limit's signal into a failed write:
// it is started with the signal at its default action.
struct TooLargeCase {
    const char* name;
    bool ontoInput;     // OUTPUT is INPUT itself
    bool outputExists;  // otherwise a new file
};

void PrintTo(TooLargeCase const& c, std::ostream* os) { *os << c.name; }

struct FileSizeLimit : HostProgram, ::testing::WithParamInterface<TooLargeCase> {};

// The write fails part-way; INPUT and OUTPUT stay whole, no partial file
// stays beside them, and the reason is the system's.
TEST_P(FileSizeLimit, FailedWriteLeavesEveryFileAsItWas) {
    const std::string image = file("image.ppm");
    WriteBytes(image, ReadBytes(kSample));
    const std::string output = GetParam().ontoInput ? image : file("out.ppm");
    if (GetParam().outputExists && !GetParam().ontoInput) WriteBytes(output, "an older file\n");
    const std::vector<std::string> before = listing();
    const Outcome o = RunProgram({image, output}, Limits{8 * 1024});
    EXPECT_EQ(o.signal, 0) << "ended by signal " << o.signal;
    ExpectOneShortLine(o, output + ": cannot write the file: File too large");
    EXPECT_EQ(ReadBytes(image), ReadBytes(kSample));
    if (GetParam().outputExists && !GetParam().ontoInput) {
        EXPECT_EQ(ReadBytes(output), "an older file\n");
    }
    EXPECT_EQ(listing(), before);
}

INSTANTIATE_TEST_SUITE_P(Outputs, FileSizeLimit,
                         ::testing::Values(TooLargeCase{"OntoTheInput", true, true},
                                           TooLargeCase{"OverAnotherFile", false, true},
                                           TooLargeCase{"IntoANewFile", false, false}),
                         [](auto const& info) { return std::string(info.param.name); });

// A 16-bit RGB image of zeros, `side` pixels square, made as a sparse file:
// cheap to make at any size.
void WriteBlankImage(std::string const& path, int side) {
    const std::string header = "P6\n" + std::to_string(side) + " " + std::to_string(side) + "\n65535\n";
    WriteBytes(path, header);
    ASSERT_EQ(truncate(path.c_str(), off_t(header.size()) + off_t(side) * side * 6), 0);
}

bool SameFile(struct stat const& a, struct stat const& b) {
    return a.st_ino == b.st_ino && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Files created in a folder, as the system reports them the moment they are.
class Creations {
public:
    explicit Creations(std::string const& folder) : fd_(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
        if (fd_ >= 0 && inotify_add_watch(fd_, folder.c_str(), IN_CREATE) < 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~Creations() {
        if (fd_ >= 0) close(fd_);
    }
    Creations(Creations const&) = delete;
    Creations& operator=(Creations const&) = delete;

    bool watching() const { return fd_ >= 0; }

    // The name of the first file created whose name begins with `prefix`;
    // empty when `child` ends first, or after two minutes.
    std::string await(std::string const& prefix, pid_t child) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd ready{fd_, POLLIN, 0};
            if (poll(&ready, 1, 20) > 0) {
                alignas(inotify_event) char events[4096];
                const ssize_t got = read(fd_, events, sizeof events);
                for (ssize_t at = 0; at < got;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                    if (event->len > 0 && std::string(event->name).rfind(prefix, 0) == 0) return event->name;
                    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                }
                continue;
            }
            siginfo_t info{};  // the child stays a zombie for Wait()
            if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child)
                return "";
        }
        return "";
    }

private:
    int fd_;
};

struct EndingSignal {
    const char* name;
    int signal;
    bool callerIgnores;  // as nohup ignores SIGHUP: then it does not end the run
};

void PrintTo(EndingSignal const& c, std::ostream* os) { *os << c.name; }

struct SignalMidWrite : HostProgram, ::testing::WithParamInterface<EndingSignal> {};

// The signal arrives while the program is between creating its temporary
// file and renaming it over OUTPUT: the program is stopped the moment the
// file appears, and given the signal then. It removes the temporary file
// and ends as the signal would have ended it (a shell shows 128 + n);
// OUTPUT and INPUT stay as they were. A signal its caller ignores is left
// ignored.
TEST_P(SignalMidWrite, RemovesTheTemporaryFileAndEndsAsTheSignalWould) {
    Creations created(folder);
    if (!created.watching()) GTEST_SKIP() << "no inotify here: " << std::strerror(errno);
    const EndingSignal param = GetParam();
    const std::string input = file("in.ppm"), output = file("out.ppm"), old = "an older file\n";
    Launch how;
    if (param.callerIgnores) how.ignored = {param.signal};
    // A larger image, and a longer write, until the program is caught in it.
    for (int side = 512; side <= 4096; side *= 2) {
        SCOPED_TRACE(side);
        WriteBlankImage(input, side);
        WriteBytes(output, old);
        struct stat inputBefore{};
        ASSERT_EQ(stat(input.c_str(), &inputBefore), 0);
        const std::vector<std::string> before = listing();

        const pid_t child = Start({input, output}, how);
        ASSERT_GT(child, 0);
        const std::string temporary = created.await(".dravolimex-", child);
        kill(child, SIGSTOP);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
        if (!WIFSTOPPED(status)) {
            unlink(LogFile().c_str());
            ASSERT_FALSE(temporary.empty()) << "the program ended without writing OUTPUT, status " << status;
            continue;  // it wrote the whole file before it was stopped
        }
        const std::vector<std::string> stopped = listing();
        if (temporary.empty() || std::find(stopped.begin(), stopped.end(), temporary) == stopped.end()) {
            kill(child, SIGCONT);
            const Outcome o = Wait(child);
            ASSERT_FALSE(temporary.empty()) << o.output;
            continue;  // stopped after the rename
        }
        ASSERT_EQ(ReadBytes(output), old);

        kill(child, param.signal);
        kill(child, SIGCONT);
        const Outcome o = Wait(child);
        struct stat inputAfter{}, outputAfter{};
        ASSERT_EQ(stat(input.c_str(), &inputAfter), 0);
        EXPECT_TRUE(SameFile(inputBefore, inputAfter));
        ASSERT_EQ(stat(output.c_str(), &outputAfter), 0);
        if (param.callerIgnores) {
            EXPECT_EQ(o.exitCode, 0) << o.output;
            EXPECT_EQ(outputAfter.st_size, inputAfter.st_size);
        } else {
            EXPECT_EQ(o.signal, param.signal) << "exit code " << o.exitCode << ": " << o.output;
            EXPECT_EQ(ReadBytes(output), old);
        }
        EXPECT_EQ(listing(), before);
        return;
    }
    FAIL() << "the program was never caught between creating its temporary file and renaming it";
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalMidWrite,
                         ::testing::Values(EndingSignal{"Interrupt", SIGINT, false},
                                           EndingSignal{"Termination", SIGTERM, false},
                                           EndingSignal{"Hangup", SIGHUP, false},
                                           EndingSignal{"HangupIgnoredByTheCaller", SIGHUP, true},
                                           EndingSignal{"Quit", SIGQUIT, false},
                                           EndingSignal{"QuitIgnoredByTheCaller", SIGQUIT, true},
                                           EndingSignal{"BrokenPipe", SIGPIPE, false},
                                           EndingSignal{"CpuTimeLimit", SIGXCPU, false},
                                           EndingSignal{"Alarm", SIGALRM, false},
                                           EndingSignal{"FirstUserSignal", SIGUSR1, false},
                                           EndingSignal{"SecondUserSignal", SIGUSR2, false},
                                           EndingSignal{"VirtualTimer", SIGVTALRM, false},
                                           EndingSignal{"ProfilingTimer", SIGPROF, false}),
                         [](auto const& info) { return std::string(info.param.name); });

// OUTPUT that stands for the program's own descriptor open for writing:
// /dev/stdout, /dev/fd/N and a shell's >(...) are the kernel's links
// /proc/self/fd/N, which need hold no path ("pipe:[N]"). The image goes
// through the open file itself, at its position, so that runs one after
// another into a file their caller opened once follow each other there; no
// file is made or replaced, and the report goes to standard error when the
// image goes to standard output.
struct OpenFileCase {
    const char* name;
    enum Kind { Pipe, Socket, File } kind;
    int descriptor;  // the program's number for the open file
    int runs;
};

void PrintTo(OpenFileCase const& c, std::ostream* os) { *os << c.name; }

struct OpenFileOutput : HostProgram, ::testing::WithParamInterface<OpenFileCase> {};

// Everything `fd` gives until its other end is closed.
std::string ReadToEnd(int fd) {
    std::string bytes;
    char chunk[65536];
    for (ssize_t got; (got = read(fd, chunk, sizeof chunk)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    return bytes;
}

TEST_P(OpenFileOutput, IsWrittenThroughTheOpenFile) {
    OpenFileCase const& c = GetParam();
    const std::string reference = file("reference.ppm");
    ASSERT_EQ(RunProgram({kSample, reference}).exitCode, 0);
    const std::string image = ReadBytes(reference);
    ASSERT_FALSE(image.empty());

    // The program's end, and the test's end to read back.
    int ends[2] = {-1, -1};
    const std::string redirected = file("all.ppm");
    if (c.kind == OpenFileCase::Pipe) {
        ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
        std::swap(ends[0], ends[1]);
    } else if (c.kind == OpenFileCase::Socket) {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    } else {
        ends[0] = open(redirected.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(ends[0], 0);
    }
    Launch how;
    how.folder = folder;
    how.descriptors = {{ends[0], c.descriptor}};
    const std::string output = "/proc/self/fd/" + std::to_string(c.descriptor);
    std::vector<pid_t> children;
    for (int run = 0; run < c.runs; ++run) {
        if (c.kind == OpenFileCase::File) {
            const Outcome o = RunProgram({kSample, output}, how);
            EXPECT_EQ(o.exitCode, 0) << o.output;
            EXPECT_NE(o.output.find("into " + output), std::string::npos) << o.output;
        } else {
            children.push_back(Start({kSample, output}, how));
        }
    }
    close(ends[0]);
    std::string written;
    if (c.kind == OpenFileCase::File) {
        written = ReadBytes(redirected);
    } else {
        written = ReadToEnd(ends[1]);
        close(ends[1]);
        for (pid_t child : children) {
            const Outcome o = Wait(child);
            EXPECT_EQ(o.exitCode, 0) << o.output;
            EXPECT_NE(o.output.find("into " + output), std::string::npos) << o.output;
        }
    }
    std::string expected;
    for (int run = 0; run < c.runs; ++run) expected += image;
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected) << "the open file holds something else than the images";
    std::vector<std::string> names{".", "..", "reference.ppm"};
    if (c.kind == OpenFileCase::File) names.push_back("all.ppm");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(listing(), names);
}

INSTANTIATE_TEST_SUITE_P(Files, OpenFileOutput,
                         ::testing::Values(OpenFileCase{"PipeOnStandardOutput", OpenFileCase::Pipe, 1, 1},
                                           OpenFileCase{"PipeOnAnotherDescriptor", OpenFileCase::Pipe, 5, 1},
                                           OpenFileCase{"SocketOnStandardOutput", OpenFileCase::Socket, 1, 1},
                                           OpenFileCase{"TwoRunsIntoOneRedirectedFile", OpenFileCase::File, 1, 2},
                                           OpenFileCase{"TwoRunsIntoAFileOnAnotherDescriptor", OpenFileCase::File,
                                                        7, 2}),
                         [](auto const& info) { return std::string(info.param.name); });

// Every way of naming OUTPUT, and what each leaves when the run ends well,
// when the file-size limit stops it part-way, and when a signal ends it
// mid-write. The program keeps the same table (OutputKind in
// tools/host/ReplacingFile.h), and so does the README.
enum class Writes {
    Replaces,    // a new file, or a named file replaced whole: a failed run leaves it as it was
    CutsBack,    // the program's own descriptor, from the file's end: a failed run is cut back
    Overwrites,  // the program's own descriptor, inside the file: what was written stays
    Streams,     // a pipe, a socket, a deleted file, a named pipe: written as it comes
};

enum class Naming {
    NewFile,                          // out.ppm, which does not exist
    ExistingFile,                     // out.ppm
    TheInput,                         // in.ppm itself
    LinkToAFile,                      // link.ppm -> out.ppm
    ReadOnlyDescriptorOnTheInput,     // /proc/self/fd/3 3<in.ppm
    StandardInputOnTheInput,          // /dev/stdin <in.ppm
    LinkChainToStandardInput,         // a.ppm -> b.ppm -> /dev/stdin <in.ppm
    AnotherProcesssDescriptor,        // /proc/PID/fd/N, the test's own descriptor open for writing
    StandardOutputIntoAnEmptyFile,    // /dev/stdout >all.ppm
    StandardOutputAfterAnImage,       // /dev/stdout 1<>all.ppm, at its end
    StandardOutputAppending,          // /dev/stdout >>all.ppm
    DescriptorInsideAFile,            // /dev/fd/5 5<>all.ppm, at its start
    PipeOnStandardOutput,             // /dev/stdout | reader
    PipeOnAnotherDescriptor,          // /dev/fd/63, as a shell's >(...) names it
    ReadOnlyDescriptorOnADeletedFile, // /proc/self/fd/3 3<gone.ppm, then gone.ppm removed
    NamedPipe,                        // fifo, made by mkfifo
};

struct NamingCase {
    const char* name;
    Naming naming;
    Writes writes;
};

void PrintTo(NamingCase const& c, std::ostream* os) { *os << c.name; }

const NamingCase kNamings[] = {
    {"NewFile", Naming::NewFile, Writes::Replaces},
    {"ExistingFile", Naming::ExistingFile, Writes::Replaces},
    {"TheInput", Naming::TheInput, Writes::Replaces},
    {"LinkToAFile", Naming::LinkToAFile, Writes::Replaces},
    {"ReadOnlyDescriptorOnTheInput", Naming::ReadOnlyDescriptorOnTheInput, Writes::Replaces},
    {"StandardInputOnTheInput", Naming::StandardInputOnTheInput, Writes::Replaces},
    {"LinkChainToStandardInput", Naming::LinkChainToStandardInput, Writes::Replaces},
    {"AnotherProcesssDescriptor", Naming::AnotherProcesssDescriptor, Writes::Replaces},
    {"StandardOutputIntoAnEmptyFile", Naming::StandardOutputIntoAnEmptyFile, Writes::CutsBack},
    {"StandardOutputAfterAnImage", Naming::StandardOutputAfterAnImage, Writes::CutsBack},
    {"StandardOutputAppending", Naming::StandardOutputAppending, Writes::CutsBack},
    {"DescriptorInsideAFile", Naming::DescriptorInsideAFile, Writes::Overwrites},
    {"PipeOnStandardOutput", Naming::PipeOnStandardOutput, Writes::Streams},
    {"PipeOnAnotherDescriptor", Naming::PipeOnAnotherDescriptor, Writes::Streams},
    {"ReadOnlyDescriptorOnADeletedFile", Naming::ReadOnlyDescriptorOnADeletedFile, Writes::Streams},
    {"NamedPipe", Naming::NamedPipe, Writes::Streams},
};

// A descriptor of the test's, closed however the test ends.
class OwnedDescriptor {
public:
    explicit OwnedDescriptor(int fd = -1) : fd_(fd) {}
    ~OwnedDescriptor() {
        if (fd_ >= 0) close(fd_);
    }
    OwnedDescriptor(OwnedDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    OwnedDescriptor& operator=(OwnedDescriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// Everything `fd` holds from its start, or, for a pipe, all it has now.
std::string Contents(int fd) {
    std::string bytes;
    char chunk[65536];
    struct stat status{};
    const bool seekable = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    for (off_t at = 0;;) {
        const ssize_t got = seekable ? pread(fd, chunk, sizeof chunk, at) : read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return bytes;
        bytes.append(chunk, static_cast<std::size_t>(got));
        at += got;
    }
}

// OUTPUT as one naming gives it, in a folder of its own: the argument, the
// descriptors the program starts with, and where the test sees what was
// written.
struct Scene {
    std::string output;
    Launch how;
    std::string before;            // what the written file held before the run
    std::string created;           // a file the run makes in the folder, if any
    std::string path;              // where the test reads the written file, or:
    OwnedDescriptor reader;        // the test's own end of it
    std::vector<OwnedDescriptor> held;
    std::string contents() const { return path.empty() ? Contents(reader.get()) : ReadBytes(path); }
};

struct OutputNamings : HostProgram, ::testing::WithParamInterface<NamingCase> {
    // The scene for `naming` in `dir`, with `image` as INPUT (in.ppm).
    void stage(Scene& scene, std::string const& dir, std::string const& image) {
        const std::string input = dir + "/in.ppm", all = dir + "/all.ppm";
        const std::string old = "an older file\n", earlier = "P5\n1 1\n255\n*";
        WriteBytes(input, image);
        const auto hold = [&](int fd, int programs) {
            ASSERT_GE(fd, 0) << std::strerror(errno);
            scene.held.emplace_back(fd);
            scene.how.descriptors.emplace_back(fd, programs);
        };
        const auto file = [&](std::string const& path, std::string const& bytes, int flags) {
            WriteBytes(path, bytes);
            scene.before = bytes;
            scene.path = path;
            return open(path.c_str(), flags | O_CLOEXEC);
        };
        const auto pipeTo = [&](int programs) {
            int ends[2];
            ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
            scene.reader = OwnedDescriptor(ends[0]);
            ASSERT_EQ(fcntl(ends[0], F_SETFL, O_NONBLOCK), 0);
            hold(ends[1], programs);
        };
        scene.path = dir + "/out.ppm";
        switch (GetParam().naming) {
            case Naming::NewFile:
                scene.output = scene.path;
                scene.created = "out.ppm";
                break;
            case Naming::ExistingFile:
                scene.output = scene.path;
                WriteBytes(scene.path, scene.before = old);
                break;
            case Naming::TheInput:
                scene.output = scene.path = input;
                scene.before = image;
                break;
            case Naming::LinkToAFile:
                WriteBytes(scene.path, scene.before = old);
                ASSERT_EQ(symlink("out.ppm", (dir + "/link.ppm").c_str()), 0);
                scene.output = dir + "/link.ppm";
                break;
            case Naming::ReadOnlyDescriptorOnTheInput:
                hold(file(input, image, O_RDONLY), 3);
                scene.output = "/proc/self/fd/3";
                break;
            case Naming::StandardInputOnTheInput:
                hold(file(input, image, O_RDONLY), 0);
                scene.output = "/dev/stdin";
                break;
            case Naming::LinkChainToStandardInput:
                hold(file(input, image, O_RDONLY), 0);
                ASSERT_EQ(symlink("/dev/stdin", (dir + "/b.ppm").c_str()), 0);
                ASSERT_EQ(symlink("b.ppm", (dir + "/a.ppm").c_str()), 0);
                scene.output = dir + "/a.ppm";
                break;
            case Naming::AnotherProcesssDescriptor: {
                const int fd = file(dir + "/theirs.ppm", old, O_WRONLY | O_APPEND);
                ASSERT_GE(fd, 0);
                scene.held.emplace_back(fd);
                scene.output = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(fd);
                break;
            }
            case Naming::StandardOutputIntoAnEmptyFile:
                hold(file(all, "", O_WRONLY | O_TRUNC), 1);
                scene.output = "/dev/stdout";
                break;
            case Naming::StandardOutputAfterAnImage:
                hold(file(all, earlier, O_RDWR), 1);
                ASSERT_EQ(lseek(scene.held.back().get(), 0, SEEK_END), off_t(earlier.size()));
                scene.output = "/dev/stdout";
                break;
            case Naming::StandardOutputAppending:
                hold(file(all, earlier, O_WRONLY | O_APPEND), 1);
                scene.output = "/dev/stdout";
                break;
            case Naming::DescriptorInsideAFile:
                // Longer than any image the test writes through it, so that
                // the failed write's bytes are followed by the old ones.
                hold(file(all, std::string(30000, 'x'), O_RDWR), 5);
                scene.output = "/dev/fd/5";
                break;
            case Naming::PipeOnStandardOutput:
                pipeTo(1);
                scene.output = "/dev/stdout";
                scene.path.clear();
                break;
            case Naming::PipeOnAnotherDescriptor:
                pipeTo(63);
                scene.output = "/dev/fd/63";
                scene.path.clear();
                break;
            case Naming::ReadOnlyDescriptorOnADeletedFile: {
                const std::string gone = dir + "/gone.ppm";
                scene.reader = OwnedDescriptor(file(gone, old, O_RDONLY));
                hold(open(gone.c_str(), O_RDONLY | O_CLOEXEC), 3);
                ASSERT_EQ(unlink(gone.c_str()), 0);
                scene.output = "/proc/self/fd/3";
                scene.path.clear();
                break;
            }
            case Naming::NamedPipe:
                scene.output = dir + "/fifo";
                ASSERT_EQ(mkfifo(scene.output.c_str(), 0600), 0);
                scene.reader = OwnedDescriptor(open(scene.output.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
                ASSERT_GE(scene.reader.get(), 0);
                scene.path.clear();
                break;
        }
    }

    // The sample as the program filters it into a new file.
    std::string filteredSample() {
        const std::string reference = file("reference.ppm");
        const Outcome o = RunProgram({kSample, reference});
        EXPECT_EQ(o.exitCode, 0) << o.output;
        return ReadBytes(reference);
    }

    // A new folder for a scene.
    std::string sceneFolder(std::string const& name) {
        const std::string dir = file(name);
        EXPECT_EQ(mkdir(dir.c_str(), 0755), 0) << dir;
        return dir;
    }
};

// Run whole, the image is where OUTPUT says, and nothing else is made.
TEST_P(OutputNamings, WholeRunWritesTheImageWhereOutputSays) {
    Scene scene;
    const std::string image = filteredSample();
    const std::string dir = sceneFolder("scene");
    ASSERT_NO_FATAL_FAILURE(stage(scene, dir, ReadBytes(kSample)));
    std::vector<std::string> names = Listing(dir);
    if (!scene.created.empty()) names.push_back(scene.created);
    std::sort(names.begin(), names.end());

    const Outcome o = RunProgram({dir + "/in.ppm", scene.output}, scene.how);
    EXPECT_EQ(o.exitCode, 0) << o.output;
    EXPECT_NE(o.output.find("into " + scene.output + "\n"), std::string::npos) << o.output;
    std::string expected = image;
    if (GetParam().writes == Writes::CutsBack) expected = scene.before + image;
    if (GetParam().writes == Writes::Overwrites) expected = image + scene.before.substr(image.size());
    EXPECT_TRUE(scene.contents() == expected) << "the written file holds " << scene.contents().size() << " bytes";
    EXPECT_EQ(Listing(dir), names);
}

// Stopped by the file-size limit part-way, the run leaves a replaced or a
// gathering file as it was, and the next run goes on from there; through a
// descriptor inside a file, what was written stays.
struct OutputNamingsOfFiles : OutputNamings {};

TEST_P(OutputNamingsOfFiles, FileSizeLimitLeavesWhatTheTableSays) {
    const Writes writes = GetParam().writes;
    const std::string image = filteredSample();
    Scene scene;
    const std::string dir = sceneFolder("scene");
    ASSERT_NO_FATAL_FAILURE(stage(scene, dir, ReadBytes(kSample)));
    const std::vector<std::string> names = Listing(dir);

    const rlim_t room = 10 * 1024;  // less than the image
    scene.how.limits.fileSize = (writes == Writes::CutsBack ? scene.before.size() : 0) + room;
    const Outcome o = RunProgram({dir + "/in.ppm", scene.output}, scene.how);
    EXPECT_EQ(o.signal, 0);
    ExpectOneShortLine(o, ": cannot write the file: File too large");
    const std::string left = scene.contents();
    if (writes == Writes::Overwrites) {
        EXPECT_TRUE(left == image.substr(0, room) + scene.before.substr(room)) << left.size() << " bytes";
        return;
    }
    EXPECT_TRUE(left == scene.before) << "the written file holds " << left.size() << " bytes";
    EXPECT_EQ(Listing(dir), names);

    scene.how.limits.fileSize = RLIM_INFINITY;
    const Outcome next = RunProgram({dir + "/in.ppm", scene.output}, scene.how);
    EXPECT_EQ(next.exitCode, 0) << next.output;
    EXPECT_TRUE(scene.contents() == (writes == Writes::CutsBack ? scene.before + image : image))
        << "after the next run the written file holds " << scene.contents().size() << " bytes";
}

// Ended by a signal mid-write, the run leaves a replaced or a gathering file
// as it was.
struct OutputNamingsThatUndo : OutputNamings {};

TEST_P(OutputNamingsThatUndo, SignalMidWriteLeavesWhatTheTableSays) {
    const Writes writes = GetParam().writes;
    // A larger image, and a longer write, until the program is caught in it.
    for (int side = 512; side <= 4096; side *= 2) {
        SCOPED_TRACE(side);
        const std::string dir = sceneFolder("scene-" + std::to_string(side));
        WriteBlankImage(dir + "/blank.ppm", side);
        const std::string image = ReadBytes(dir + "/blank.ppm");
        ASSERT_EQ(unlink((dir + "/blank.ppm").c_str()), 0);
        Scene scene;
        ASSERT_NO_FATAL_FAILURE(stage(scene, dir, image));
        const std::vector<std::string> names = Listing(dir);

        // The moment the temporary file is made, or the gathering file first
        // written.
        const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (watch < 0) GTEST_SKIP() << "no inotify here: " << std::strerror(errno);
        OwnedDescriptor watching(watch);
        const bool replaces = writes == Writes::Replaces;
        const off_t position = replaces ? 0 : lseek(scene.held.back().get(), 0, SEEK_CUR);
        ASSERT_GE(inotify_add_watch(watch, dir.c_str(), replaces ? IN_CREATE : IN_MODIFY), 0);
        const pid_t child = Start({dir + "/in.ppm", scene.output}, scene.how);
        ASSERT_GT(child, 0);
        bool seen = false;
        for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
             !seen && std::chrono::steady_clock::now() < deadline;) {
            pollfd ready{watch, POLLIN, 0};
            if (poll(&ready, 1, 20) <= 0) continue;
            alignas(inotify_event) char events[4096];
            const ssize_t got = read(watch, events, sizeof events);
            for (ssize_t at = 0; at < got && !seen;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                const std::string name = event->len > 0 ? event->name : "";
                seen = replaces ? name.rfind(".dravolimex-", 0) == 0 : name == "all.ppm";
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        kill(child, SIGSTOP);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
        ASSERT_TRUE(seen) << "the program never began to write";
        // Caught mid-write: the temporary file is there, or the gathering
        // file holds part of the image.
        const std::string now = scene.contents();
        const bool midWrite =
            WIFSTOPPED(status) && (replaces ? Listing(dir).size() == names.size() + 1
                                            : now.size() > scene.before.size() &&
                                                  now.size() < scene.before.size() + image.size());
        if (!midWrite) {
            if (WIFSTOPPED(status)) {
                kill(child, SIGCONT);
                Wait(child);
            } else {
                unlink(LogFile().c_str());
            }
            continue;
        }
        kill(child, SIGTERM);
        kill(child, SIGCONT);
        const Outcome o = Wait(child);
        EXPECT_EQ(o.signal, SIGTERM) << "exit code " << o.exitCode << ": " << o.output;
        EXPECT_TRUE(scene.contents() == scene.before) << "the written file holds " << scene.contents().size() << " bytes";
        EXPECT_EQ(Listing(dir), names);
        if (!replaces) {
            EXPECT_EQ(lseek(scene.held.back().get(), 0, SEEK_CUR), position)
                << "the position is not where the run began: the next run would leave a gap";
        }
        return;
    }
    FAIL() << "the program was never caught mid-write";
}

// The rows of the table that write in one of `ways`.
std::vector<NamingCase> NamingsThat(std::initializer_list<Writes> ways) {
    std::vector<NamingCase> rows;
    for (NamingCase const& c : kNamings)
        if (std::find(ways.begin(), ways.end(), c.writes) != ways.end()) rows.push_back(c);
    return rows;
}

const auto kNamingName = [](auto const& info) { return std::string(info.param.name); };

INSTANTIATE_TEST_SUITE_P(Outputs, OutputNamings, ::testing::ValuesIn(kNamings), kNamingName);
// A pipe, a deleted file or a named pipe has nothing to keep: its bytes are
// gone as they are written.
INSTANTIATE_TEST_SUITE_P(Outputs, OutputNamingsOfFiles,
                         ::testing::ValuesIn(NamingsThat({Writes::Replaces, Writes::CutsBack, Writes::Overwrites})),
                         kNamingName);
// Overwritten bytes stay, as they do after a file-size limit.
INSTANTIATE_TEST_SUITE_P(Outputs, OutputNamingsThatUndo,
                         ::testing::ValuesIn(NamingsThat({Writes::Replaces, Writes::CutsBack})), kNamingName);

// A link of the process file system that stands for no descriptor is no
// name to replace: the program's own file, behind /proc/self/exe, is
// opened for writing as a shell's `>` opens it, which the system refuses
// while the program runs. A copy of the program, with its module, stands
// in for the build's.
TEST_F(HostProgram, ItsOwnRunningFileIsNotReplaced) {
    const std::string bin = kProgram.substr(0, kProgram.rfind('/') + 1);
    const std::string copy = file("dravolimex-host");
    WriteBytes(copy, ReadBytes(kProgram));
    WriteBytes(file("Dravolimex.so"), ReadBytes(bin + "Dravolimex.so"));
    ASSERT_EQ(chmod(copy.c_str(), 0755), 0);
    const std::string program = ReadBytes(copy);
    Launch how;
    how.program = copy;
    ExpectOneShortLine(RunProgram({kSample, "/proc/self/exe"}, how), "Text file busy");
    EXPECT_TRUE(ReadBytes(copy) == program) << "the program's file was written";
}

// Inside a PID namespace whose process file system counts processes as the
// outer one does, /dev/stdout is still the program's own descriptor: runs
// one after another into one file follow each other there.
TEST_F(HostProgram, OwnDescriptorIsFoundInsideAPidNamespace) {
    if (std::system("unshare --pid --fork true > /dev/null 2>&1") != 0) GTEST_SKIP() << "no PID namespaces here";
    const std::string reference = file("reference.ppm");
    ASSERT_EQ(RunProgram({kSample, reference}).exitCode, 0);
    const std::string all = file("all.ppm");
    OwnedDescriptor gathered(open(all.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    ASSERT_GE(gathered.get(), 0);
    Launch how;
    how.program = "unshare";
    how.descriptors = {{gathered.get(), 1}};
    for (int run = 0; run < 2; ++run) {
        const Outcome o = RunProgram({"--pid", "--fork", kProgram, kSample, "/dev/stdout"}, how);
        EXPECT_EQ(o.exitCode, 0) << o.output;
    }
    const std::string image = ReadBytes(reference);
    EXPECT_TRUE(ReadBytes(all) == image + image) << "the file holds " << ReadBytes(all).size() << " bytes";
}

// An append-only file cannot be cut back: a failed write through the
// program's own descriptor says that what it wrote stays, and says nothing
// of the kind when it wrote nothing.
TEST_F(HostProgram, CutBackThatCannotBeDoneIsSaid) {
    const std::string all = file("all.ppm"), earlier = "P5\n1 1\n255\n*";
    WriteBytes(all, earlier);
    OwnedDescriptor gathered(open(all.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    ASSERT_GE(gathered.get(), 0);
    int flags = 0;
    if (ioctl(gathered.get(), FS_IOC_GETFLAGS, &flags) != 0) GTEST_SKIP() << "no file attributes here";
    flags |= FS_APPEND_FL;
    if (ioctl(gathered.get(), FS_IOC_SETFLAGS, &flags) != 0) GTEST_SKIP() << "no append-only files here";
    Launch how;
    how.descriptors = {{gathered.get(), 1}};
    how.limits.fileSize = earlier.size() + 1024;
    const Outcome o = RunProgram({kSample, "/dev/stdout"}, how);
    flags &= ~FS_APPEND_FL;
    ioctl(gathered.get(), FS_IOC_SETFLAGS, &flags);  // so that the folder can be removed
    ExpectOneShortLine(o, "cannot write the file: File too large; what was written stays: Operation not permitted");
    EXPECT_EQ(ReadBytes(all).size(), earlier.size() + 1024) << "the file holds all it was given, up to the limit";

    how.limits.fileSize = ReadBytes(all).size();  // no room for a byte
    flags |= FS_APPEND_FL;
    ASSERT_EQ(ioctl(gathered.get(), FS_IOC_SETFLAGS, &flags), 0);
    const Outcome none = RunProgram({kSample, "/dev/stdout"}, how);
    flags &= ~FS_APPEND_FL;
    ioctl(gathered.get(), FS_IOC_SETFLAGS, &flags);
    ExpectOneShortLine(none, "cannot write the file: File too large");
    EXPECT_EQ(none.output.find("stays"), std::string::npos) << none.output;
}

// The report that follows the image is checked as it is written: one that
// cannot be written is a failure, said on standard error, which also says
// that the image is in place. A broken pipe whose signal is at its default
// ends the program as it ends any command.
struct LostReport {
    const char* name;
    enum How { FullDevice, ClosedPipe, ClosedPipeSignalIgnored, ClosedStandardOutput } how;
};

void PrintTo(LostReport const& c, std::ostream* os) { *os << c.name; }

struct ReportOutput : HostProgram, ::testing::WithParamInterface<LostReport> {};

TEST_P(ReportOutput, ThatCannotBeWrittenIsAFailure) {
    const LostReport c = GetParam();
    const std::string output = file("out.ppm");
    Launch how;
    OwnedDescriptor standardOutput;
    if (c.how == LostReport::FullDevice) {
        if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
        standardOutput = OwnedDescriptor(open("/dev/full", O_WRONLY | O_CLOEXEC));
    } else if (c.how == LostReport::ClosedStandardOutput) {
        how.closed = {1};
    } else {
        int ends[2];
        ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
        close(ends[0]);
        standardOutput = OwnedDescriptor(ends[1]);
        if (c.how == LostReport::ClosedPipeSignalIgnored) how.ignored = {SIGPIPE};
    }
    if (standardOutput.get() >= 0) how.descriptors = {{standardOutput.get(), 1}};
    const Outcome o = RunProgram({kSample, output}, how);
    if (c.how == LostReport::ClosedPipe) {
        EXPECT_EQ(o.signal, SIGPIPE) << "exit code " << o.exitCode << ": " << o.output;
    } else {
        ExpectOneShortLine(o, "error: cannot write the report: ");
        EXPECT_NE(o.output.find("; the image was written to " + output), std::string::npos) << o.output;
    }
    EXPECT_EQ(ReadBytes(output).size(), ReadBytes(kSample).size());
}

INSTANTIATE_TEST_SUITE_P(Outputs, ReportOutput,
                         ::testing::Values(LostReport{"FullDevice", LostReport::FullDevice},
                                           LostReport{"ClosedPipe", LostReport::ClosedPipe},
                                           LostReport{"ClosedPipeSignalIgnored", LostReport::ClosedPipeSignalIgnored},
                                           LostReport{"ClosedStandardOutput", LostReport::ClosedStandardOutput}),
                         [](auto const& info) { return std::string(info.param.name); });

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

// A file name is the user's, and may hold any byte but a slash: its line
// breaks and escape sequences reach neither the message's line nor the
// terminal as they are.
TEST_F(HostProgram, ControlBytesInANameAreShownEscaped) {
    const std::string name = "in\x1b]0;title\x07\n.ppm";
    ExpectOneShortLine(RunProgram({file(name), file("out.ppm")}), "in\\x1B]0;title\\x07\\x0A.ppm: cannot open the file");
    // U+009B, a control some terminals take as an escape sequence's start;
    // other characters beyond ASCII stay as they are.
    const Outcome o = RunProgram({kSample, file("o\x1b[2Ju\xc2\x9b" "2Jt\n\xc3\xa9.ppm")});
    EXPECT_EQ(o.exitCode, 0) << o.output;
    EXPECT_NE(o.output.find("into " + folder + "/o\\x1B[2Ju\\xC2\\x9B2Jt\\x0A\xc3\xa9.ppm\n"), std::string::npos)
        << o.output;
    EXPECT_EQ(std::count(o.output.begin(), o.output.end(), '\x1b'), 0) << o.output;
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

// The first two arguments that are not options are INPUT and OUTPUT,
// whatever they hold; `--` ends the options; the arguments after the files
// are settings.
struct ArgumentsCase {
    const char* name;
    std::vector<std::string> args;  // "@module" is the module's path
    const char* input;              // where the sample is put
    const char* output;             // the file written, or null when the arguments are refused
    const char* expected;           // in what the program prints
};

void PrintTo(ArgumentsCase const& c, std::ostream* os) { *os << c.name; }

struct Arguments : HostProgram, ::testing::WithParamInterface<ArgumentsCase> {};

TEST_P(Arguments, NameTheFilesBeforeTheSettings) {
    ArgumentsCase const& c = GetParam();
    WriteBytes(file(c.input), ReadBytes(kSample));
    std::vector<std::string> args = c.args;
    const std::string module = kProgram.substr(0, kProgram.rfind('/') + 1) + "Dravolimex.so";
    std::replace(args.begin(), args.end(), std::string("@module"), module);
    const Outcome o = RunProgram(args, {}, folder);
    EXPECT_NE(o.output.find(c.expected), std::string::npos) << o.output;
    std::vector<std::string> expected{".", "..", c.input};
    if (c.output != nullptr) {
        EXPECT_EQ(o.exitCode, 0) << o.output;
        EXPECT_EQ(ReadBytes(file(c.output)).size(), ReadBytes(kSample).size());
        expected.push_back(c.output);
    } else {
        EXPECT_GT(o.exitCode, 0) << o.output;
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listing(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Arguments,
    ::testing::Values(
        ArgumentsCase{"EqualsInInput", {"a=b.ppm", "out.ppm"}, "a=b.ppm", "out.ppm", "filtered a=b.ppm"},
        ArgumentsCase{"OutputSpelledAsASetting", {"in.ppm", "KERN=2"}, "in.ppm", "KERN=2", "into KERN=2"},
        ArgumentsCase{"SettingsAfterFilesWithEquals", {"x=1.ppm", "y=2.ppm", "Ints=50"}, "x=1.ppm", "y=2.ppm",
                      "Ints=50 "},
        ArgumentsCase{"NamesLikeOptionsAfterTheEnd", {"--", "--module", "-out.ppm"}, "--module", "-out.ppm",
                      "filtered --module"},
        ArgumentsCase{"ModuleBeforeTheEnd", {"--module", "@module", "--", "in.ppm", "out.ppm", "LPFF=2"}, "in.ppm",
                      "out.ppm", "LPFF=2"},
        ArgumentsCase{"ModuleAfterTheFiles", {"in.ppm", "out.ppm", "--module", "@module", "KERN=1"}, "in.ppm",
                      "out.ppm", "KERN=1"},
        ArgumentsCase{"ThirdFile", {"in.ppm", "out.ppm", "more.ppm"}, "in.ppm", nullptr,
                      "bad setting 'more.ppm': expected KEY=VALUE"},
        ArgumentsCase{"UnknownOption", {"-x", "in.ppm", "out.ppm"}, "in.ppm", nullptr, "unknown option '-x'"},
        ArgumentsCase{"OptionAfterTheEndIsAFile", {"in.ppm", "--", "--module"}, "in.ppm", "--module",
                      "into --module"}),
    [](auto const& info) { return std::string(info.param.name); });

// An existing OUTPUT that its user may not write is refused with the
// system's reason before anything is written, as writing it in place would
// be, and stays as it was. Run as the superuser, the test runs the program
// as "nobody", whom a file of the superuser's is another owner's.
struct ExistingOutput {
    const char* name;
    bool anotherOwner;
    mode_t mode;
    bool refused;
};

void PrintTo(ExistingOutput const& c, std::ostream* os) { *os << c.name; }

struct OutputPermissions : HostProgram, ::testing::WithParamInterface<ExistingOutput> {
    // Who runs the program, and whether it can be started as that user.
    bool startAsUser(Launch& how, std::string& why) {
        if (geteuid() != 0) {
            how.user = geteuid();
            how.group = getegid();
            return true;
        }
        const passwd* nobody = getpwnam("nobody");
        if (nobody == nullptr || nobody->pw_uid == 0) {
            why = "no unprivileged user 'nobody' here";
            return false;
        }
        how.asUser = true;
        how.user = nobody->pw_uid;
        how.group = nobody->pw_gid;
        const std::string module = kProgram.substr(0, kProgram.rfind('/') + 1) + "Dravolimex.so";
        const pid_t child = fork();
        if (child == 0) {
            if (setgroups(0, nullptr) != 0 || setgid(how.group) != 0 || setuid(how.user) != 0) _exit(1);
            _exit(access(kProgram.c_str(), X_OK) == 0 && access(module.c_str(), R_OK) == 0 ? 0 : 1);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            why = "'nobody' cannot run " + kProgram + " or read its module";
            return false;
        }
        return chmod(folder.c_str(), 0777) == 0;
    }
};

TEST_P(OutputPermissions, FileItsUserMayNotWriteIsRefused) {
    ExistingOutput const& c = GetParam();
    Launch how;
    std::string why;
    if (!startAsUser(how, why)) GTEST_SKIP() << why;
    if (c.anotherOwner && !how.asUser) GTEST_SKIP() << "only the superuser can give a file to another owner";
    const std::string input = file("in.ppm"), output = file("out.ppm"), old = "an older file\n";
    WriteBytes(input, ReadBytes(kSample));
    WriteBytes(output, old);
    ASSERT_EQ(chown(output.c_str(), c.anotherOwner ? 0 : how.user, c.anotherOwner ? 0 : how.group), 0);
    ASSERT_EQ(chmod(output.c_str(), c.mode), 0);
    ASSERT_EQ(chmod(input.c_str(), 0644), 0);
    struct stat before{};
    ASSERT_EQ(lstat(output.c_str(), &before), 0);
    const std::vector<std::string> names = listing();

    const Outcome o = RunProgram({input, output}, how);
    struct stat after{};
    ASSERT_EQ(lstat(output.c_str(), &after), 0);
    if (c.refused) {
        ExpectOneShortLine(o, output + ": cannot write the file: Permission denied");
        EXPECT_TRUE(ReadBytes(output) == old) << "OUTPUT was written";
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, before.st_uid);
    } else {
        EXPECT_EQ(o.exitCode, 0) << o.output;
        EXPECT_EQ(ReadBytes(output).rfind("P6\n64 48\n65535\n", 0), 0u);
        EXPECT_EQ(static_cast<std::size_t>(after.st_size), ReadBytes(kSample).size());
    }
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    EXPECT_EQ(listing(), names);
}

INSTANTIATE_TEST_SUITE_P(Files, OutputPermissions,
                         ::testing::Values(ExistingOutput{"AnotherOwnersReadOnlyFile", true, 0444, true},
                                           ExistingOutput{"AnotherOwnersFileOnlyItsOwnerMayWrite", true, 0644, true},
                                           ExistingOutput{"OwnReadOnlyFile", false, 0444, true},
                                           ExistingOutput{"OwnFile", false, 0640, false},
                                           ExistingOutput{"AnotherOwnersFileAnyoneMayWrite", true, 0666, false}),
                         [](auto const& info) { return std::string(info.param.name); });

// The superuser may write any file, so replacing one is no harm.
TEST_F(HostProgram, SuperuserReplacesEvenAReadOnlyFile) {
    if (geteuid() != 0) GTEST_SKIP() << "not the superuser";
    const std::string output = file("out.ppm");
    WriteBytes(output, "an older file\n");
    ASSERT_EQ(chmod(output.c_str(), 0444), 0);
    const Outcome o = RunProgram({kSample, output});
    EXPECT_EQ(o.exitCode, 0) << o.output;
    EXPECT_EQ(ReadBytes(output).size(), ReadBytes(kSample).size());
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
