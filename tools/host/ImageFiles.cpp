#include "ImageFiles.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <vector>

namespace testhost {

namespace {

[[noreturn]] void Fail(std::string const& path, std::string const& what) {
    throw std::runtime_error(path + ": " + what);
}

std::uint32_t FullScale(std::uint32_t maxValue) {
    return maxValue <= 255 ? 255u : 32768u;
}

// Reads the whitespace-separated header fields; '#' starts a comment.
class HeaderReader {
public:
    HeaderReader(std::vector<unsigned char> const& bytes, std::string const& path)
        : bytes_(bytes), path_(path) {}

    std::string token() {
        skipSpace();
        std::string text;
        while (pos_ < bytes_.size() && !std::isspace(bytes_[pos_])) text += char(bytes_[pos_++]);
        if (text.empty()) Fail(path_, "the header ends early");
        return text;
    }

    std::int64_t number(std::int64_t low, std::int64_t high, const char* what) {
        const std::string text = token();
        std::int64_t value = 0;
        for (char c : text) {
            if (c < '0' || c > '9' || value > high) Fail(path_, std::string("bad ") + what + " '" + text + "'");
            value = value * 10 + (c - '0');
        }
        if (value < low || value > high) Fail(path_, std::string("bad ") + what + " '" + text + "'");
        return value;
    }

    // The single whitespace character that ends the header.
    std::size_t dataStart() {
        if (pos_ >= bytes_.size() || !std::isspace(bytes_[pos_])) Fail(path_, "the header ends early");
        return pos_ + 1;
    }

private:
    void skipSpace() {
        while (pos_ < bytes_.size()) {
            if (bytes_[pos_] == '#') {
                while (pos_ < bytes_.size() && bytes_[pos_] != '\n') ++pos_;
            } else if (std::isspace(bytes_[pos_])) {
                ++pos_;
            } else {
                break;
            }
        }
    }

    std::vector<unsigned char> const& bytes_;
    std::string const& path_;
    std::size_t pos_ = 2;  // after the two-character magic
};

bool LittleEndianMachine() {
    const std::uint32_t one = 1;
    unsigned char first;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

constexpr std::int64_t kMaxSide = 1 << 20;
constexpr std::int64_t kMaxSamples = std::int64_t(1) << 30;

void CheckData(std::string const& path, std::size_t available, std::size_t needed) {
    if (available < needed) Fail(path, "the pixel data is shorter than the header says");
}

ImageFile ReadPnm(std::vector<unsigned char> const& bytes, std::string const& path, int planes) {
    HeaderReader header(bytes, path);
    const std::int64_t width = header.number(1, kMaxSide, "width");
    const std::int64_t height = header.number(1, kMaxSide, "height");
    const std::int64_t maxValue = header.number(1, 65535, "maximum value");
    if (width * height * planes > kMaxSamples) Fail(path, "the image is too large");
    const std::size_t start = header.dataStart();
    const int depth = maxValue <= 255 ? 8 : 16;
    const std::size_t count = static_cast<std::size_t>(width * height * planes);
    const std::size_t fileSample = depth == 8 ? 1 : 2;
    CheckData(path, bytes.size() - start, count * fileSample);

    ImageFile file;
    file.format = ImageFile::Format::Pnm;
    file.maxValue = static_cast<std::int32_t>(maxValue);
    file.image = HostImage(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), planes, depth);
    const unsigned char* in = bytes.data() + start;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t v = depth == 8 ? in[i] : (std::uint32_t(in[2 * i]) << 8) | in[2 * i + 1];
        if (v > static_cast<std::uint32_t>(maxValue)) Fail(path, "a sample exceeds the maximum value");
        const std::uint16_t s = FileToHost(v, static_cast<std::uint32_t>(maxValue));
        if (depth == 8)
            file.image.bytes[i] = static_cast<unsigned char>(s);
        else
            std::memcpy(&file.image.bytes[2 * i], &s, 2);
    }
    return file;
}

ImageFile ReadPfm(std::vector<unsigned char> const& bytes, std::string const& path, int planes) {
    HeaderReader header(bytes, path);
    const std::int64_t width = header.number(1, kMaxSide, "width");
    const std::int64_t height = header.number(1, kMaxSide, "height");
    const std::string scaleText = header.token();
    char* end = nullptr;
    const double scale = std::strtod(scaleText.c_str(), &end);
    if (*end != '\0' || scale == 0.0 || scale != scale) Fail(path, "bad scale '" + scaleText + "'");
    if (width * height * planes > kMaxSamples) Fail(path, "the image is too large");
    const std::size_t start = header.dataStart();
    const std::size_t rowBytes = static_cast<std::size_t>(width * planes) * sizeof(float);
    CheckData(path, bytes.size() - start, rowBytes * static_cast<std::size_t>(height));

    ImageFile file;
    file.format = ImageFile::Format::Pfm;
    file.image = HostImage(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), planes, 32);

    const bool swap = (scale < 0) != LittleEndianMachine();
    for (std::int64_t y = 0; y < height; ++y) {
        // The file holds the bottom row first.
        const unsigned char* in = bytes.data() + start + static_cast<std::size_t>(height - 1 - y) * rowBytes;
        unsigned char* out = file.image.bytes.data() + static_cast<std::size_t>(y) * rowBytes;
        for (std::size_t i = 0; i < rowBytes; i += 4)
            for (int b = 0; b < 4; ++b) out[i + b] = in[i + (swap ? 3 - b : b)];
    }
    return file;
}

}  // namespace

std::uint16_t FileToHost(std::uint32_t value, std::uint32_t maxValue) {
    const std::uint64_t full = FullScale(maxValue);
    return static_cast<std::uint16_t>((value * full + maxValue / 2) / maxValue);
}

std::uint32_t HostToFile(std::uint32_t sample, std::uint32_t maxValue) {
    const std::uint64_t full = FullScale(maxValue);
    const std::uint64_t v = (std::uint64_t(sample) * maxValue + full / 2) / full;
    return v > maxValue ? maxValue : static_cast<std::uint32_t>(v);
}

ImageFile ReadImageFile(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail(path, "cannot open the file");
    // Read to the end rather than by the size the stream reports: a folder,
    // a pipe or a device reports no size of a file.
    std::vector<unsigned char> bytes;
    std::vector<char> chunk(std::size_t(1) << 20);
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0)
        bytes.insert(bytes.end(), chunk.data(), chunk.data() + in.gcount());
    if (in.bad()) Fail(path, "cannot read the file");
    if (bytes.size() < 2) Fail(path, "not a PGM, PPM or PFM file");
    const std::string magic(bytes.begin(), bytes.begin() + 2);
    if (magic == "P5") return ReadPnm(bytes, path, 1);
    if (magic == "P6") return ReadPnm(bytes, path, 3);
    if (magic == "Pf") return ReadPfm(bytes, path, 1);
    if (magic == "PF") return ReadPfm(bytes, path, 3);
    Fail(path, "not a binary PGM, PPM or PFM file");
}

void WriteImageFile(std::string const& path, ImageFile const& file) {
    HostImage const& image = file.image;
    if (image.planes != 1 && image.planes != 3) Fail(path, "only one or three planes can be written");
    std::string header;
    std::vector<unsigned char> data;
    const std::size_t count = image.bytes.size() / image.sampleBytes();

    if (file.format == ImageFile::Format::Pfm) {
        header = std::string(image.planes == 3 ? "PF" : "Pf") + "\n" + std::to_string(image.width) + " " +
                 std::to_string(image.height) + "\n" + (LittleEndianMachine() ? "-1.0" : "1.0") + "\n";
        const std::size_t rowBytes = image.rowBytes();
        data.resize(image.bytes.size());
        for (std::int32_t y = 0; y < image.height; ++y)
            std::memcpy(&data[static_cast<std::size_t>(image.height - 1 - y) * rowBytes],
                        &image.bytes[static_cast<std::size_t>(y) * rowBytes], rowBytes);
    } else {
        const auto maxValue = static_cast<std::uint32_t>(file.maxValue);
        header = std::string(image.planes == 3 ? "P6" : "P5") + "\n" + std::to_string(image.width) + " " +
                 std::to_string(image.height) + "\n" + std::to_string(maxValue) + "\n";
        for (std::size_t i = 0; i < count; ++i) {
            std::uint32_t sample = 0;
            if (image.depth == 8) {
                sample = image.bytes[i];
            } else {
                std::uint16_t s;
                std::memcpy(&s, &image.bytes[2 * i], 2);
                sample = s;
            }
            const std::uint32_t v = HostToFile(sample, maxValue);
            if (maxValue > 255) data.push_back(static_cast<unsigned char>(v >> 8));
            data.push_back(static_cast<unsigned char>(v));
        }
    }

    std::ofstream out(path, std::ios::binary);
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // What is still buffered reaches the file only here, and may fail here.
    out.close();
    if (!out) Fail(path, "cannot write the file");
}

}  // namespace testhost
