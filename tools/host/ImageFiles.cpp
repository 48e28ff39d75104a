#include "ImageFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "ReplacingFile.h"

namespace testhost {

namespace {

[[noreturn]] void Fail(std::string const& path, std::string const& what) {
    throw std::runtime_error(path + ": " + what);
}

std::uint32_t FullScale(std::uint32_t maxValue) {
    return maxValue <= 255 ? 255u : 32768u;
}

// What a file holds, fit for a one-line message: a few dozen characters,
// every byte that is not printable ASCII written as \xNN.
std::string Quoted(std::string const& text) {
    constexpr std::size_t kShown = 32;
    std::string quoted = "'";
    for (std::size_t i = 0; i < text.size() && i < kShown; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            quoted += char(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            quoted += escaped;
        }
    }
    return quoted + (text.size() > kShown ? "...'" : "'");
}

// An open input file. Counts what it has read, so that the pixel data
// announced by the header can be checked against the file's size.
class InputFile {
public:
    explicit InputFile(std::string const& path) : path_(path), file_(std::fopen(path.c_str(), "rb"), std::fclose) {
        if (!file_) Fail(path, std::string("cannot open the file: ") + std::strerror(errno));
    }

    std::string const& path() const { return path_; }
    std::int64_t consumed() const { return consumed_; }

    // The next byte, or EOF at the end of the file.
    int next() {
        const int c = std::getc(file_.get());
        if (c == EOF) failIfError();
        else ++consumed_;
        return c;
    }

    // Refuses a regular file too short for `size` more bytes before any
    // room is made for them; a pipe or a device can only tell by reading.
    void expect(std::uint64_t size) const {
#if defined(_WIN32)
        struct _stati64 status{};
        const bool known = _fstati64(_fileno(file_.get()), &status) == 0;
#else
        struct stat status{};
        const bool known = fstat(fileno(file_.get()), &status) == 0;
#endif
        if (known && (status.st_mode & S_IFMT) == S_IFREG &&
            static_cast<std::uint64_t>(status.st_size - consumed_) < size)
            Fail(path_, "the pixel data is shorter than the header says");
    }

    // Reads exactly `size` bytes.
    void read(void* into, std::size_t size) {
        const std::size_t got = std::fread(into, 1, size, file_.get());
        consumed_ += static_cast<std::int64_t>(got);
        if (got == size) return;
        failIfError();
        Fail(path_, "the pixel data is shorter than the header says");
    }

private:
    void failIfError() const {
        if (std::ferror(file_.get())) Fail(path_, std::string("cannot read the file: ") + std::strerror(errno));
    }

    std::string path_;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_;
    std::int64_t consumed_ = 0;
};

// Reads the whitespace-separated header fields; '#' starts a comment.
class HeaderReader {
public:
    explicit HeaderReader(InputFile& file) : file_(file) {}

    std::string token(const char* what) {
        int c = skipSpace();
        std::string text;
        while (c != EOF && !std::isspace(c)) {
            text += char(c);
            // No field is anywhere near this long; a flood of bytes is not
            // a header.
            if (text.size() > kLongestToken) fail(std::string("bad ") + what + " " + Quoted(text));
            c = file_.next();
        }
        endedBySpace_ = c != EOF;
        if (text.empty()) fail("the header ends early");
        return text;
    }

    std::int64_t number(std::int64_t low, std::int64_t high, const char* what) {
        const std::string text = token(what);
        std::int64_t value = 0;
        for (char c : text) {
            if (c < '0' || c > '9' || value > high) fail(std::string("bad ") + what + " " + Quoted(text));
            value = value * 10 + (c - '0');
        }
        if (value < low || value > high) fail(std::string("bad ") + what + " " + Quoted(text));
        return value;
    }

    // The header ends with a single whitespace character after its last field.
    void end() {
        if (!endedBySpace_) fail("the header ends early");
    }

    [[noreturn]] void fail(std::string const& what) const { Fail(file_.path(), what); }

private:
    static constexpr std::size_t kLongestToken = 64;
    static constexpr std::int64_t kLongestHeader = 1 << 16;

    // Returns the first byte of the next field, or EOF.
    int skipSpace() {
        bool comment = false;
        for (int c = file_.next();; c = file_.next()) {
            if (file_.consumed() > kLongestHeader) fail("the header is too long");
            if (c == EOF) return c;
            if (comment)
                comment = c != '\n';
            else if (c == '#')
                comment = true;
            else if (!std::isspace(c))
                return c;
        }
    }

    InputFile& file_;
    bool endedBySpace_ = false;
};

bool LittleEndianMachine() {
    const std::uint32_t one = 1;
    unsigned char first;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

constexpr std::int64_t kMaxSide = 1 << 20;
constexpr std::int64_t kMaxSamples = std::int64_t(1) << 30;

// The image that will hold the file's pixels, once the file is known to
// hold them all.
HostImage MakeImage(InputFile& file, std::int64_t width, std::int64_t height, int planes, int depth) {
    if (width * height * planes > kMaxSamples) Fail(file.path(), "the image is too large");
    const std::uint64_t sampleBytes = static_cast<std::uint64_t>(depth) / 8;
    file.expect(static_cast<std::uint64_t>(width * height * planes) * sampleBytes);
    try {
        return HostImage::Unfilled(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), planes,
                                   depth);
    } catch (std::bad_alloc const&) {
        throw std::runtime_error(NotEnoughMemory(width, height));
    }
}

// Rows read at a time: a megabyte's worth, converted while in the cache.
std::int32_t RowsPerChunk(std::size_t rowBytes) {
    const std::size_t rows = (std::size_t(1) << 20) / rowBytes;
    return static_cast<std::int32_t>(rows > 0 ? rows : 1);
}

// FileToHost of every value a sample can spell, one look-up per sample
// instead of a division; values above the maximum map to kTooLarge, which
// no host sample equals.
constexpr std::uint16_t kTooLarge = 0xFFFF;

std::vector<std::uint16_t> ToHostTable(int depth, std::uint32_t maxValue) {
    std::vector<std::uint16_t> table(depth == 8 ? 256 : 65536, kTooLarge);
    for (std::uint32_t v = 0; v <= maxValue; ++v) table[v] = FileToHost(v, maxValue);
    return table;
}

// Converts one row in place; false when a sample exceeds the maximum.
bool ToHostScale(unsigned char* row, std::size_t count, int depth, std::vector<std::uint16_t> const& table) {
    std::uint16_t worst = 0;
    if (depth == 8) {
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint16_t s = table[row[i]];
            worst = std::max(worst, s);
            row[i] = static_cast<unsigned char>(s);
        }
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint16_t s = table[(std::uint32_t(row[2 * i]) << 8) | row[2 * i + 1]];
            worst = std::max(worst, s);
            std::memcpy(&row[2 * i], &s, 2);
        }
    }
    return worst != kTooLarge;
}

ImageFile ReadPnm(InputFile& file, int planes) {
    HeaderReader header(file);
    const std::int64_t width = header.number(1, kMaxSide, "width");
    const std::int64_t height = header.number(1, kMaxSide, "height");
    const std::int64_t maxValue = header.number(1, 65535, "maximum value");
    header.end();

    ImageFile result;
    result.format = ImageFile::Format::Pnm;
    result.maxValue = static_cast<std::int32_t>(maxValue);
    result.image = MakeImage(file, width, height, planes, maxValue <= 255 ? 8 : 16);
    HostImage& image = result.image;
    const std::size_t rowBytes = image.rowBytes();
    const std::size_t rowSamples = static_cast<std::size_t>(width * planes);
    const std::int32_t chunk = RowsPerChunk(rowBytes);
    const std::vector<std::uint16_t> table = ToHostTable(image.depth, static_cast<std::uint32_t>(maxValue));
    // The file's samples land where the host's go, and are converted there.
    for (std::int32_t y = 0; y < image.height; y += chunk) {
        const std::int32_t rows = std::min(chunk, image.height - y);
        unsigned char* first = image.bytes.data() + static_cast<std::size_t>(y) * rowBytes;
        file.read(first, rowBytes * static_cast<std::size_t>(rows));
        for (std::int32_t r = 0; r < rows; ++r)
            if (!ToHostScale(first + static_cast<std::size_t>(r) * rowBytes, rowSamples, image.depth, table))
                Fail(file.path(), "a sample exceeds the maximum value");
    }
    return result;
}

void SwapFloats(unsigned char* row, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; i += 4) {
        std::swap(row[i], row[i + 3]);
        std::swap(row[i + 1], row[i + 2]);
    }
}

ImageFile ReadPfm(InputFile& file, int planes) {
    HeaderReader header(file);
    const std::int64_t width = header.number(1, kMaxSide, "width");
    const std::int64_t height = header.number(1, kMaxSide, "height");
    const std::string scaleText = header.token("scale");
    char* end = nullptr;
    const double scale = std::strtod(scaleText.c_str(), &end);
    if (*end != '\0' || scale == 0.0 || scale != scale) header.fail("bad scale " + Quoted(scaleText));
    header.end();

    ImageFile result;
    result.format = ImageFile::Format::Pfm;
    result.image = MakeImage(file, width, height, planes, 32);
    HostImage& image = result.image;
    const std::size_t rowBytes = image.rowBytes();
    const bool swap = (scale < 0) != LittleEndianMachine();
    // The file holds the bottom row first.
    for (std::int32_t y = image.height - 1; y >= 0; --y) {
        unsigned char* row = image.bytes.data() + static_cast<std::size_t>(y) * rowBytes;
        file.read(row, rowBytes);
        if (swap) SwapFloats(row, rowBytes);
    }
    return result;
}

}  // namespace

std::string NotEnoughMemory(std::int64_t width, std::int64_t height) {
    return "not enough memory to filter a " + std::to_string(width) + " x " + std::to_string(height) + " image";
}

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
    InputFile file(path);
    // Only the magic bytes decide what is read next: a file that is none of
    // these is refused before any more of it is read.
    const int first = file.next();
    const int second = first == EOF ? EOF : file.next();
    if (second == EOF) Fail(path, "not a PGM, PPM or PFM file");
    if (first == 'P' && second == '5') return ReadPnm(file, 1);
    if (first == 'P' && second == '6') return ReadPnm(file, 3);
    if (first == 'P' && second == 'f') return ReadPfm(file, 1);
    if (first == 'P' && second == 'F') return ReadPfm(file, 3);
    Fail(path, "not a binary PGM, PPM or PFM file");
}

namespace {

// A megabyte of file bytes at a time, made from the image's rows.
class ChunkWriter {
public:
    explicit ChunkWriter(ReplacingFile& file) : file_(file) { chunk_.resize(std::size_t(1) << 20); }

    // Room for `size` bytes at the end of the pending chunk.
    unsigned char* room(std::size_t size) {
        if (used_ + size > chunk_.size()) flush();
        if (size > chunk_.size()) chunk_.resize(size);
        unsigned char* at = chunk_.data() + used_;
        used_ += size;
        return at;
    }

    void flush() {
        file_.write(chunk_.data(), used_);
        used_ = 0;
    }

private:
    ReplacingFile& file_;
    ImageBytes chunk_;
    std::size_t used_ = 0;
};

// HostToFile of every sample the host can hold.
std::vector<std::uint16_t> ToFileTable(int depth, std::uint32_t maxValue) {
    const std::uint32_t samples = depth == 8 ? 256 : 65536;
    std::vector<std::uint16_t> table;
    table.reserve(samples);
    for (std::uint32_t s = 0; s < samples; ++s) table.push_back(static_cast<std::uint16_t>(HostToFile(s, maxValue)));
    return table;
}

void FromHostScale(unsigned char* out, const unsigned char* row, std::size_t count, int depth, bool wide,
                   std::vector<std::uint16_t> const& table) {
    for (std::size_t i = 0; i < count; ++i) {
        std::uint16_t sample = row[i];
        if (depth != 8) std::memcpy(&sample, &row[2 * i], 2);
        const std::uint16_t v = table[sample];
        if (wide) *out++ = static_cast<unsigned char>(v >> 8);
        *out++ = static_cast<unsigned char>(v);
    }
}

std::string Header(ImageFile const& file) {
    HostImage const& image = file.image;
    const std::string size = std::to_string(image.width) + " " + std::to_string(image.height) + "\n";
    if (file.format == ImageFile::Format::Pfm)
        return std::string(image.planes == 3 ? "PF" : "Pf") + "\n" + size + (LittleEndianMachine() ? "-1.0" : "1.0") +
               "\n";
    return std::string(image.planes == 3 ? "P6" : "P5") + "\n" + size + std::to_string(file.maxValue) + "\n";
}

}  // namespace

void WriteImageFile(std::string const& path, ImageFile const& file) {
    HostImage const& image = file.image;
    if (image.planes != 1 && image.planes != 3) Fail(path, "only one or three planes can be written");
    ReplacingFile out(path);
    const std::string header = Header(file);
    out.write(header.data(), header.size());

    const std::size_t rowBytes = image.rowBytes();
    ChunkWriter chunks(out);
    if (file.format == ImageFile::Format::Pfm) {
        // The file holds the bottom row first.
        for (std::int32_t y = image.height - 1; y >= 0; --y)
            std::memcpy(chunks.room(rowBytes), image.bytes.data() + static_cast<std::size_t>(y) * rowBytes, rowBytes);
    } else {
        const auto maxValue = static_cast<std::uint32_t>(file.maxValue);
        const bool wide = maxValue > 255;
        const std::vector<std::uint16_t> table = ToFileTable(image.depth, maxValue);
        const std::size_t count = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.planes);
        const std::size_t fileRow = count * (wide ? 2 : 1);
        for (std::int32_t y = 0; y < image.height; ++y)
            FromHostScale(chunks.room(fileRow), image.bytes.data() + static_cast<std::size_t>(y) * rowBytes, count,
                          image.depth, wide, table);
    }
    chunks.flush();
    out.commit();
}

}  // namespace testhost
