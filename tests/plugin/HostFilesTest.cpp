// The host program's image files and command-line settings.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "EndingSignals.h"
#include "ImageFiles.h"
#include "ReplacingFile.h"
#include "SettingsKeys.h"

namespace {

using testhost::ImageFile;

std::string TempPath(std::string const& name) {
    return ::testing::TempDir() + "dravolimex_" + name;
}

void WriteBytes(std::string const& path, std::string const& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadBytes(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::uint16_t Sample16(ImageFile const& f, std::size_t i) {
    std::uint16_t v;
    std::memcpy(&v, &f.image.bytes[2 * i], 2);
    return v;
}

TEST(ImageFiles, EightBitGreyRoundTripsByteForByte) {
    const std::string bytes = std::string("P5\n# made by hand\n3 2\n255\n") + std::string("\x00\x10\x20\x30\x80\xff", 6);
    const std::string in = TempPath("grey.pgm"), out = TempPath("grey-out.pgm");
    WriteBytes(in, bytes);
    const ImageFile file = testhost::ReadImageFile(in);
    EXPECT_EQ(file.image.width, 3);
    EXPECT_EQ(file.image.height, 2);
    EXPECT_EQ(file.image.planes, 1);
    EXPECT_EQ(file.image.depth, 8);
    EXPECT_EQ(file.image.bytes[5], 0xFF);
    testhost::WriteImageFile(out, file);
    EXPECT_EQ(ReadBytes(out), "P5\n3 2\n255\n" + bytes.substr(bytes.size() - 6));
}

// 16-bit files span 0..maxValue; the host's samples span 0..32768.
TEST(ImageFiles, SixteenBitSamplesAreScaledToTheHostsRange) {
    // One RGB pixel: 0, 32768 and 65535, big-endian.
    const std::string in = TempPath("colour.ppm");
    WriteBytes(in, std::string("P6\n1 1\n65535\n") + std::string("\x00\x00\x80\x00\xff\xff", 6));
    const ImageFile file = testhost::ReadImageFile(in);
    EXPECT_EQ(file.image.depth, 16);
    EXPECT_EQ(file.image.planes, 3);
    EXPECT_EQ(Sample16(file, 0), 0);
    EXPECT_EQ(Sample16(file, 1), 16384);  // 32768 * 32768 / 65535 = 16384.25
    EXPECT_EQ(Sample16(file, 2), 32768);

    // Back: 32768 is full scale; the run's saturated 65535 stays at the maximum.
    EXPECT_EQ(testhost::HostToFile(32768, 65535), 65535u);
    EXPECT_EQ(testhost::HostToFile(65535, 65535), 65535u);
    EXPECT_EQ(testhost::HostToFile(16384, 65535), 32768u);  // 16384 * 65535 / 32768 = 32767.5
    EXPECT_EQ(testhost::FileToHost(1000, 1000), 32768);
}

// Every value of a file whose maximum is neither 255 nor 65535, both ways,
// against the scales worked out in doubles: nearest, halves up, and the
// way back saturating at the maximum.
TEST(ImageFiles, EveryValueIsScaledToTheNearest) {
    for (const std::uint32_t maxValue : {100u, 1000u, 40001u}) {
        SCOPED_TRACE(maxValue);
        const bool wide = maxValue > 255;
        const double full = wide ? 32768.0 : 255.0;
        const std::string in = TempPath("every.pgm"), out = TempPath("every-out.pgm");
        std::string bytes = "P5\n" + std::to_string(maxValue + 1) + " 1\n" + std::to_string(maxValue) + "\n";
        for (std::uint32_t v = 0; v <= maxValue; ++v) {
            if (wide) bytes += char(v >> 8);
            bytes += char(v & 0xFF);
        }
        WriteBytes(in, bytes);
        const ImageFile file = testhost::ReadImageFile(in);
        for (std::uint32_t v = 0; v <= maxValue; ++v) {
            const long expected = std::lround(v * full / maxValue);
            ASSERT_EQ(wide ? Sample16(file, v) : file.image.bytes[v], expected) << "file value " << v;
        }

        // Every sample the host can hold, written at this maximum.
        ImageFile back;
        back.maxValue = static_cast<std::int32_t>(maxValue);
        back.image = testhost::HostImage(wide ? 65536 : 256, 1, 1, wide ? 16 : 8);
        for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(back.image.width); ++s) {
            if (wide) {
                const auto sample = static_cast<std::uint16_t>(s);
                std::memcpy(&back.image.bytes[2 * s], &sample, 2);
            } else {
                back.image.bytes[s] = static_cast<unsigned char>(s);
            }
        }
        testhost::WriteImageFile(out, back);
        const std::string written = ReadBytes(out);
        const std::size_t data = written.size() - static_cast<std::size_t>(back.image.width) * (wide ? 2 : 1);
        for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(back.image.width); ++s) {
            const auto at = [&](std::size_t i) { return std::uint32_t(static_cast<unsigned char>(written[data + i])); };
            const std::uint32_t value = wide ? (at(2 * s) << 8) | at(2 * s + 1) : at(s);
            const long expected = std::min<long>(maxValue, std::lround(s * maxValue / full));
            ASSERT_EQ(value, static_cast<std::uint32_t>(expected)) << "host sample " << s;
        }
    }
}

TEST(ImageFiles, FloatFilesHoldTheBottomRowFirst) {
    // 1 x 2, one plane, little-endian: bottom row 0.25, top row 2.0.
    const std::string in = TempPath("float.pfm"), out = TempPath("float-out.pfm");
    const std::string bytes = std::string("Pf\n1 2\n-1.0\n") + std::string("\x00\x00\x80\x3e\x00\x00\x00\x40", 8);
    WriteBytes(in, bytes);
    const ImageFile file = testhost::ReadImageFile(in);
    EXPECT_EQ(file.image.depth, 32);
    float top, bottom;
    std::memcpy(&top, &file.image.bytes[0], 4);
    std::memcpy(&bottom, &file.image.bytes[4], 4);
    EXPECT_EQ(top, 2.0f);
    EXPECT_EQ(bottom, 0.25f);
    testhost::WriteImageFile(out, file);
    EXPECT_EQ(ReadBytes(out), bytes);
}

struct BadFile {
    const char* name;
    std::string bytes;
    const char* complaint;
};

void PrintTo(BadFile const& f, std::ostream* os) { *os << f.name; }

class BadImageFile : public ::testing::TestWithParam<BadFile> {};

// One short line that a terminal shows as it is, whatever the file holds.
bool Printable(std::string const& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

TEST_P(BadImageFile, IsRefusedWithAClearMessage) {
    const std::string path = TempPath(GetParam().name);
    WriteBytes(path, GetParam().bytes);
    try {
        testhost::ReadImageFile(path);
        FAIL() << "read a bad file";
    } catch (std::runtime_error const& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find(path), std::string::npos) << message;
        EXPECT_NE(message.find(GetParam().complaint), std::string::npos) << message;
        EXPECT_TRUE(Printable(message)) << message;
        EXPECT_LT(message.size(), path.size() + 100) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadImageFile,
    ::testing::Values(BadFile{"text", "P2\n1 1\n255\n0\n", "not a binary"},
                      BadFile{"short", std::string("P5\n4 4\n255\n") + "abc", "shorter"},
                      BadFile{"zero", "P5\n0 4\n255\n", "bad width"},
                      BadFile{"max", std::string("P5\n1 1\n10\n") + "\x0b", "exceeds"},
                      BadFile{"header", "P6\n4", "ends early"},
                      BadFile{"scale", "Pf\n1 1\nabc\n", "bad scale"},
                      BadFile{"escapes", "P5\n\x1b[2J\x1b]0;owned\x07 1\n255\n",
                              "bad width '\\x1B[2J\\x1B]0;owned\\x07'"},
                      BadFile{"flood", "P5\n" + std::string(5 << 20, '7') + " 1\n255\n",
                              "bad width '77777777777777777777777777777777...'"},
                      BadFile{"longscale", "Pf\n1 1\n-1." + std::string(100, '0') + "\n" + std::string(4, '\0'),
                              "bad scale '-1." "00000000000000000000000000000...'"},
                      BadFile{"comments", "P5\n" + std::string(1 << 20, '#') + "\n1 1\n255\n\x01", "too long"},
                      BadFile{"zeros", std::string(4096, '\0'), "not a binary"}),
    [](auto const& info) { return std::string(info.param.name); });

TEST(ImageFiles, MissingFileIsRefused) {
    EXPECT_THROW(testhost::ReadImageFile(TempPath("does-not-exist.ppm")), std::runtime_error);
}

// A folder opens like a file on some systems; its size is not a file's size.
TEST(ImageFiles, FolderIsRefusedAsAFile) {
    try {
        testhost::ReadImageFile(::testing::TempDir());
        FAIL() << "read a folder";
    } catch (std::runtime_error const& e) {
        EXPECT_NE(std::string(e.what()).find(::testing::TempDir()), std::string::npos) << e.what();
    }
}

long PeakResidentKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A header of a few bytes may announce gigabytes of samples; the reader
// must find the data missing before it sets aside room for them.
class AnnouncedButMissing : public ::testing::TestWithParam<const char*> {};

TEST_P(AnnouncedButMissing, IsRefusedBeforeAnythingIsAllocated) {
    const std::string path = TempPath("announced");
    WriteBytes(path, GetParam());
    const long before = PeakResidentKilobytes();
    try {
        testhost::ReadImageFile(path);
        FAIL() << "read a file without pixel data";
    } catch (std::runtime_error const& e) {
        EXPECT_NE(std::string(e.what()).find("shorter"), std::string::npos) << e.what();
    }
    // The announced images take 2 and 4 GiB; a few pages of growth are noise.
    EXPECT_LT(PeakResidentKilobytes() - before, 64 * 1024);
}

INSTANTIATE_TEST_SUITE_P(Headers, AnnouncedButMissing,
                         ::testing::Values("P6\n1048576 341\n65535\n", "Pf\n1048576 1024\n-1\n"),
                         [](auto const& info) { return info.index == 0 ? "Ppm16" : "Pfm"; });

// A write that fails only when the file is closed is still a failure; a
// device is written as it is, never replaced.
TEST(ImageFiles, FailedWriteIsReported) {
    if (!std::ifstream("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    ImageFile file;
    file.image = testhost::HostImage(2, 2, 1, 8);
    try {
        testhost::WriteImageFile("/dev/full", file);
        FAIL() << "wrote to a full device";
    } catch (std::runtime_error const& e) {
        EXPECT_NE(std::string(e.what()).find("No space left on device"), std::string::npos) << e.what();
    }
    struct stat device{};
    ASSERT_EQ(stat("/dev/full", &device), 0);
    EXPECT_TRUE(S_ISCHR(device.st_mode));
}

// Data after the pixels the header announces is not the image's.
TEST(ImageFiles, DataAfterThePixelsIsIgnored) {
    const std::string in = TempPath("trailing.pgm");
    WriteBytes(in, std::string("P5\n2 1\n255\n\x07\x09") + "P5\n9 9\n255\n" + std::string(100, '\xff'));
    const ImageFile file = testhost::ReadImageFile(in);
    EXPECT_EQ(std::vector<unsigned char>(file.image.bytes.begin(), file.image.bytes.end()),
              (std::vector<unsigned char>{7, 9}));
}

std::vector<std::string> FolderEntries(std::string const& folder) {
    std::vector<std::string> names;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (dir)
        while (dirent* entry = readdir(dir.get())) names.push_back(entry->d_name);
    std::sort(names.begin(), names.end());
    return names;
}

// A file that is replaced: a new folder of its own, so that anything left
// behind shows.
struct ReplacedFile : ::testing::Test {
    std::string folder;
    std::string path;
    const std::string old = "P5\n1 1\n255\n\x2a";

    void SetUp() override {
        folder = TempPath("replaced-XXXXXX");
        ASSERT_NE(mkdtemp(folder.data()), nullptr);
        path = folder + "/image.pgm";
        WriteBytes(path, old);
        ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    }
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }
    static ImageFile Grey(std::int32_t width, std::int32_t height) {
        ImageFile file;
        file.image = testhost::HostImage(width, height, 1, 8);
        return file;
    }
};

// With a file-size limit, the write fails part-way; the file keeps its old
// bytes and no partial file stays beside it.
TEST_F(ReplacedFile, FailedWriteLeavesTheFileAsItWas) {
    const std::vector<std::string> before = FolderEntries(folder);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child stands for the program, which sets its own answer to the
        // limit's signal (the program's own tests start it at the default
        // action).
        testhost::UndoUnfinishedWritesOnEndingSignals();
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        try {
            testhost::WriteImageFile(path, Grey(100, 100));
        } catch (std::runtime_error const& e) {
            _exit(std::string(e.what()).find("File too large") != std::string::npos ? 3 : 4);
        }
        _exit(5);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3) << "3: refused with the system's reason, 4: another reason, 5: no failure";
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(FolderEntries(folder), before);
}

// Signals are the program's business: the library that writes the file
// only names its temporary file for the program's handlers, and leaves
// every signal's action to its caller while it writes.
TEST_F(ReplacedFile, WritingLeavesEverySignalsActionAsItWas) {
    const int signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGXCPU, SIGXFSZ,
                           SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF};
    const auto actions = [&] {
        std::vector<std::uintptr_t> handlers;
        for (int s : signals) {
            struct sigaction current{};
            sigaction(s, nullptr, &current);
            handlers.push_back(reinterpret_cast<std::uintptr_t>(current.sa_handler));
        }
        return handlers;
    };
    const std::vector<std::uintptr_t> before = actions();
    {
        testhost::ReplacingFile file(path);
        file.write("P5\n1 1\n255\n\x01", 12);
        EXPECT_EQ(actions(), before) << "while the file is written";
        file.commit();
    }
    EXPECT_EQ(actions(), before);
    EXPECT_EQ(ReadBytes(path), std::string("P5\n1 1\n255\n\x01"));
}

TEST_F(ReplacedFile, WholeWriteTakesThePlaceAndThePermissions) {
    testhost::WriteImageFile(path, Grey(2, 1));
    EXPECT_EQ(ReadBytes(path), std::string("P5\n2 1\n255\n\0\0", 13));
    struct stat written{};
    ASSERT_EQ(stat(path.c_str(), &written), 0);
    EXPECT_EQ(written.st_mode & 0777, 0640u);
    EXPECT_EQ(FolderEntries(folder), (std::vector<std::string>{".", "..", "image.pgm"}));
}

// A link stays a link; the file it names is replaced.
TEST_F(ReplacedFile, LinkedFileIsReplacedThroughTheLink) {
    const std::string link = folder + "/link.pgm";
    ASSERT_EQ(symlink("image.pgm", link.c_str()), 0);
    testhost::WriteImageFile(link, Grey(2, 1));
    struct stat status{};
    ASSERT_EQ(lstat(link.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(ReadBytes(path).size(), 13u);
}

// A link to a file that does not exist yet, or a chain of them, is
// followed as a shell's `>` follows it: the file is created where the last
// link points, a relative target taken from its link's folder, and every
// link stays. A loop, or a target in a missing folder, is refused
// with the system's reason, and nothing is left behind.
struct LinkCase {
    const char* name;
    std::vector<const char*> folders;                       // made first
    std::vector<std::pair<const char*, const char*>> links;  // name, target; "@/" is the test's folder
    const char* given;                                      // OUTPUT
    const char* written;                                    // the file made, or null when refused
    const char* complaint;
};

void PrintTo(LinkCase const& c, std::ostream* os) { *os << c.name; }

struct LinkedOutput : ReplacedFile, ::testing::WithParamInterface<LinkCase> {
    std::string at(std::string const& name) const {
        return name.rfind("@/", 0) == 0 ? folder + name.substr(1) : name;
    }
    // Every entry under the folder, a link with what it holds.
    std::vector<std::string> everything() const {
        std::vector<std::string> names;
        for (std::string const& sub : {std::string(), std::string("sub/")})
            for (std::string const& name : FolderEntries(folder + "/" + sub)) {
                if (name == "." || name == "..") continue;
                char target[4096];
                const ssize_t length = readlink((folder + "/" + sub + name).c_str(), target, sizeof target);
                names.push_back(sub + name + (length >= 0 ? " -> " + std::string(target, length) : ""));
            }
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_P(LinkedOutput, IsFollowedToTheFileItNames) {
    LinkCase const& c = GetParam();
    for (const char* sub : c.folders) ASSERT_EQ(mkdir((folder + "/" + sub).c_str(), 0755), 0);
    for (auto const& link : c.links)
        ASSERT_EQ(symlink(at(link.second).c_str(), (folder + "/" + link.first).c_str()), 0) << link.first;
    std::vector<std::string> expected = everything();
    const std::string given = folder + "/" + c.given;
    if (c.written == nullptr) {
        try {
            testhost::WriteImageFile(given, Grey(2, 1));
            ADD_FAILURE() << "wrote through " << c.given;
        } catch (std::runtime_error const& e) {
            EXPECT_EQ(std::string(e.what()).rfind(given, 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.complaint), std::string::npos) << e.what();
        }
    } else {
        testhost::WriteImageFile(given, Grey(2, 1));
        struct stat written{};
        ASSERT_EQ(lstat((folder + "/" + c.written).c_str(), &written), 0) << c.written;
        EXPECT_TRUE(S_ISREG(written.st_mode));
        EXPECT_EQ(ReadBytes(given), std::string("P5\n2 1\n255\n\0\0", 13));
        expected.push_back(c.written);
        std::sort(expected.begin(), expected.end());
    }
    EXPECT_EQ(everything(), expected);
    EXPECT_EQ(ReadBytes(path), old);
}

INSTANTIATE_TEST_SUITE_P(
    Links, LinkedOutput,
    ::testing::Values(
        LinkCase{"Dangling", {}, {{"out.pgm", "new.pgm"}}, "out.pgm", "new.pgm", ""},
        LinkCase{"DanglingAbsolute", {}, {{"out.pgm", "@/new.pgm"}}, "out.pgm", "new.pgm", ""},
        LinkCase{"RelativeToItsOwnFolder", {"sub"}, {{"sub/out.pgm", "new.pgm"}}, "sub/out.pgm", "sub/new.pgm", ""},
        LinkCase{"Chain", {"sub"}, {{"out.pgm", "sub/mid.pgm"}, {"sub/mid.pgm", "../end.pgm"}}, "out.pgm",
                 "end.pgm", ""},
        LinkCase{"Loop", {}, {{"a.pgm", "b.pgm"}, {"b.pgm", "a.pgm"}}, "a.pgm", nullptr,
                 "Too many levels of symbolic links"},
        LinkCase{"Itself", {}, {{"self.pgm", "self.pgm"}}, "self.pgm", nullptr, "Too many levels of symbolic links"},
        LinkCase{"IntoAMissingFolder", {}, {{"out.pgm", "missing/out.pgm"}}, "out.pgm", nullptr,
                 "No such file or directory"}),
    [](auto const& info) { return std::string(info.param.name); });

// What OUTPUT is, once its links are followed, decides how it is written.
// Descriptors here are the test's own, as a program's would be its own.
struct KindCase {
    const char* name;
    enum Naming {
        NoFileYet, ExistingFile, LinkToAFile, DescriptorForReading, DescriptorForWriting, DevFdForWriting,
        PipesWriteEnd, PipesReadEnd, DeletedFileForReading, NullDevice, NamedPipe
    } naming;
    testhost::OutputKind kind;
};

void PrintTo(KindCase const& c, std::ostream* os) { *os << c.name; }

struct OutputKinds : ReplacedFile, ::testing::WithParamInterface<KindCase> {
    std::vector<int> descriptors;
    void TearDown() override {
        for (int fd : descriptors) close(fd);
        ReplacedFile::TearDown();
    }
    int held(int fd) {
        descriptors.push_back(fd);
        return fd;
    }
    std::string named(KindCase::Naming naming) {
        const std::string self = "/proc/self/fd/";
        int ends[2] = {-1, -1};
        switch (naming) {
            case KindCase::NoFileYet: return folder + "/new.pgm";
            case KindCase::ExistingFile: return path;
            case KindCase::LinkToAFile:
                symlink("image.pgm", (folder + "/link.pgm").c_str());
                return folder + "/link.pgm";
            case KindCase::DescriptorForReading: return self + std::to_string(held(open(path.c_str(), O_RDONLY)));
            case KindCase::DescriptorForWriting:
                return self + std::to_string(held(open(path.c_str(), O_WRONLY | O_APPEND)));
            case KindCase::DevFdForWriting:
                return "/dev/fd/" + std::to_string(held(open(path.c_str(), O_WRONLY | O_APPEND)));
            case KindCase::PipesWriteEnd:
            case KindCase::PipesReadEnd:
                if (pipe(ends) != 0) return "";
                held(ends[0]);
                held(ends[1]);
                return self + std::to_string(ends[naming == KindCase::PipesWriteEnd ? 1 : 0]);
            case KindCase::DeletedFileForReading: {
                const std::string gone = folder + "/gone.pgm";
                WriteBytes(gone, old);
                const int fd = held(open(gone.c_str(), O_RDONLY));
                unlink(gone.c_str());
                return self + std::to_string(fd);
            }
            case KindCase::NullDevice: return "/dev/null";
            case KindCase::NamedPipe: {
                const std::string fifo = folder + "/fifo";
                mkfifo(fifo.c_str(), 0600);
                held(open(fifo.c_str(), O_RDONLY | O_NONBLOCK));  // a reader, so that opening it to write does not wait
                return fifo;
            }
        }
        return "";
    }
};

TEST_P(OutputKinds, DecideHowOutputIsWritten) {
    const std::string output = named(GetParam().naming);
    ASSERT_FALSE(output.empty());
    const std::vector<std::string> before = FolderEntries(folder);
    {
        testhost::ReplacingFile file(output);
        EXPECT_EQ(file.kind(), GetParam().kind);
    }
    EXPECT_EQ(FolderEntries(folder), before);
    EXPECT_EQ(ReadBytes(path), old);
}

using testhost::OutputKind;

INSTANTIATE_TEST_SUITE_P(
    Namings, OutputKinds,
    ::testing::Values(KindCase{"NoFileYet", KindCase::NoFileYet, OutputKind::NewFile},
                      KindCase{"ExistingFile", KindCase::ExistingFile, OutputKind::NamedFile},
                      KindCase{"LinkToAFile", KindCase::LinkToAFile, OutputKind::NamedFile},
                      KindCase{"DescriptorForReading", KindCase::DescriptorForReading, OutputKind::NamedFile},
                      KindCase{"DescriptorForWriting", KindCase::DescriptorForWriting, OutputKind::OwnDescriptor},
                      KindCase{"DevFdForWriting", KindCase::DevFdForWriting, OutputKind::OwnDescriptor},
                      KindCase{"PipesWriteEnd", KindCase::PipesWriteEnd, OutputKind::OwnDescriptor},
                      KindCase{"PipesReadEnd", KindCase::PipesReadEnd, OutputKind::OtherOpenFile},
                      KindCase{"DeletedFileForReading", KindCase::DeletedFileForReading,
                               OutputKind::OtherOpenFile},
                      KindCase{"NullDevice", KindCase::NullDevice, OutputKind::Device},
                      KindCase{"NamedPipe", KindCase::NamedPipe, OutputKind::Device}),
    [](auto const& info) { return std::string(info.param.name); });

TEST_F(ReplacedFile, FolderThatCannotBeWrittenIsReported) {
    EXPECT_THROW(testhost::WriteImageFile(folder + "/missing/out.pgm", Grey(1, 1)), std::runtime_error);
    EXPECT_THROW(testhost::WriteImageFile(folder, Grey(1, 1)), std::runtime_error);
    EXPECT_EQ(ReadBytes(path), old);
}

TEST(Settings, KeysTakeTheirTypes) {
    const testhost::DescriptorItem kern = testhost::ParseSetting("KERN=2");
    EXPECT_EQ(kern.key, 0x4B45524Eu);
    EXPECT_EQ(kern.type, typeInteger);
    EXPECT_EQ(kern.integer, 2);
    const testhost::DescriptorItem ints = testhost::ParseSetting("Ints=62.5");
    EXPECT_EQ(ints.type, typeFloat);
    EXPECT_EQ(ints.real, 62.5);
    const testhost::DescriptorItem half = testhost::ParseSetting("Half=true");
    EXPECT_EQ(half.type, typeBoolean);
    EXPECT_EQ(half.boolean, 1);
    EXPECT_EQ(testhost::FormatSetting(testhost::ParseSetting("ScV1=0.1")), "ScV1=0.1");
    EXPECT_EQ(testhost::FormatSetting(testhost::ParseSetting("LmMo=0")), "LmMo=false");
}

// The record keeps its numbers in single precision: a recorded value is
// printed as the shortest text that reads back as the same float, and one
// that no float holds (a record another writer stored) as the shortest
// that reads back as the same double.
struct PrintedNumber {
    double value;
    const char* text;
};

void PrintTo(PrintedNumber const& c, std::ostream* os) { *os << c.text; }

class RecordedNumber : public ::testing::TestWithParam<PrintedNumber> {};

TEST_P(RecordedNumber, IsPrintedInItsShortestForm) {
    const PrintedNumber c = GetParam();
    EXPECT_EQ(testhost::FormatSetting(testhost::DescriptorItem::OfFloat(0x496E7473, c.value)),
              std::string("Ints=") + c.text);
    // What is printed reads back as the value.
    if (std::fabs(c.value) <= 3.4028234663852886e38 && double(float(c.value)) == c.value) {
        EXPECT_EQ(std::strtof(c.text, nullptr), float(c.value));
    } else {
        EXPECT_EQ(std::strtod(c.text, nullptr), c.value);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, RecordedNumber,
    ::testing::Values(PrintedNumber{double(0.2f), "0.2"}, PrintedNumber{double(0.1f), "0.1"},
                      PrintedNumber{double(33.3f), "33.3"}, PrintedNumber{75.0, "75"}, PrintedNumber{1.5, "1.5"},
                      PrintedNumber{double(-0.0f), "-0"}, PrintedNumber{16777216.0, "16777216"},
                      PrintedNumber{double(3.4028234663852886e38f), "3.4028235e+38"},
                      PrintedNumber{double(1.401298464324817e-45f), "1e-45"},
                      // No float holds these.
                      PrintedNumber{0.1, "0.1"}, PrintedNumber{16777217.0, "16777217"},
                      PrintedNumber{1.0000000001, "1.0000000001"}, PrintedNumber{1e39, "1e+39"},
                      PrintedNumber{double(0.2f) + 0x1p-40, "0.20000000298114173"}));

class BadSetting : public ::testing::TestWithParam<const char*> {};

TEST_P(BadSetting, IsRefused) {
    EXPECT_THROW(testhost::ParseSetting(GetParam()), std::invalid_argument);
}

INSTANTIATE_TEST_SUITE_P(Texts, BadSetting,
                         ::testing::Values("Intn=3", "KERN=1.5", "KERN=99999999999", "LmMo=yes", "Ints=",
                                           "Ints=5x", "ScV1", "kern=2"));

// The filter takes its floats in single precision: what has no value there
// is refused, with a message that names the key. Both kinds of number are
// spelled alike.
class UnusableNumber : public ::testing::TestWithParam<const char*> {};

TEST_P(UnusableNumber, IsRefusedNamingTheKey) {
    const std::string text = GetParam();
    try {
        testhost::ParseSetting(text);
        FAIL() << "took " << text;
    } catch (std::invalid_argument const& e) {
        EXPECT_NE(std::string(e.what()).find(text.substr(0, 4)), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, UnusableNumber,
                         ::testing::Values("ScV1=nan", "ScV2=-nan", "ScV3=inf", "ScV4=-infinity", "Ints=1e39",
                                           "LPFF=-3.5e38", "ScV5=1e400", "ScV1=3.4028236e38",
                                           "LPFF=-340282356779733661637539395458142568448", "Ints= 50", "KERN= 2", "Ints=+50",
                                           "KERN=+2", "Ints=50 ", "Ints=0x10"));

TEST(Settings, NumbersAtTheEdgesOfTheFloatRangeAreTaken) {
    EXPECT_EQ(testhost::ParseSetting("ScV1=3.4e38").real, 3.4e38);
    EXPECT_EQ(testhost::ParseSetting("ScV1=-3.4028234663852886e38").real, -3.4028234663852886e38);
    // The largest float as the program prints it reads back, and so does the
    // double just below halfway to 2^128, which rounds down to it.
    EXPECT_EQ(testhost::ParseSetting("ScV2=3.4028235e+38").real, 3.4028235e38);
    EXPECT_EQ(testhost::ParseSetting("ScV3=-340282356779733623858607532500980858880").real, -0x1.fffffefffffffp127);
    EXPECT_EQ(testhost::ParseSetting("LPFF=1e-30").real, 1e-30);
    EXPECT_EQ(testhost::ParseSetting("Ints=-0").real, 0.0);
    EXPECT_EQ(testhost::ParseSetting("KERN=-2147483648").integer, INT32_MIN);
}

}  // namespace
