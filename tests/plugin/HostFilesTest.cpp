// The host program's image files and command-line settings.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

#include "ImageFiles.h"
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

TEST_P(BadImageFile, IsRefusedWithAClearMessage) {
    const std::string path = TempPath(GetParam().name);
    WriteBytes(path, GetParam().bytes);
    try {
        testhost::ReadImageFile(path);
        FAIL() << "read a bad file";
    } catch (std::runtime_error const& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(GetParam().complaint), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadImageFile,
    ::testing::Values(BadFile{"text", "P2\n1 1\n255\n0\n", "not a binary"},
                      BadFile{"short", std::string("P5\n4 4\n255\n") + "abc", "shorter"},
                      BadFile{"zero", "P5\n0 4\n255\n", "bad width"},
                      BadFile{"max", std::string("P5\n1 1\n10\n") + "\x0b", "exceeds"},
                      BadFile{"header", "P6\n4", "ends early"},
                      BadFile{"scale", "Pf\n1 1\nabc\n", "bad scale"}),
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

// A write that fails only when the file is closed is still a failure.
TEST(ImageFiles, FailedWriteIsReported) {
    if (!std::ifstream("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    ImageFile file;
    file.image = testhost::HostImage(2, 2, 1, 8);
    EXPECT_THROW(testhost::WriteImageFile("/dev/full", file), std::runtime_error);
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
    EXPECT_EQ(testhost::FormatSetting(testhost::DescriptorItem::OfFloat(0x53635631, double(0.1f))),
              "ScV1=0.10000000149011612");
    EXPECT_EQ(testhost::FormatSetting(testhost::ParseSetting("LmMo=0")), "LmMo=false");
}

class BadSetting : public ::testing::TestWithParam<const char*> {};

TEST_P(BadSetting, IsRefused) {
    EXPECT_THROW(testhost::ParseSetting(GetParam()), std::invalid_argument);
}

INSTANTIATE_TEST_SUITE_P(Texts, BadSetting,
                         ::testing::Values("Intn=3", "KERN=1.5", "KERN=99999999999", "LmMo=yes", "Ints=",
                                           "Ints=5x", "ScV1", "kern=2"));

}  // namespace
