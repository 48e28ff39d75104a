// Text dumps of an image, the packed copy, and the test pattern.
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

#include "ZoImage.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

[[noreturn]] void ThrowFileError(char const* what, char const* fileName) {
    throw std::system_error(errno, std::generic_category(),
                            std::string(what) + " " + (fileName ? fileName : "(null)"));
}

// Row y of a plane, reached through the given row step.
float* Row(ZoImage const& image, int plane, int step, int y) {
    return reinterpret_cast<float*>(reinterpret_cast<char*>(image.pPlanes[plane]) +
                                    static_cast<std::ptrdiff_t>(y) * step);
}

// Largest dump we read back: a bound on the samples announced by a header,
// far above anything the text format is practical for, so that a corrupt
// header cannot ask for an absurd allocation.
constexpr long long kMaxDumpSamples = 1LL << 28;

// Room for every line that Write makes: "%1.30f" of -FLT_MAX is a sign, 39
// digits, the point and 30 decimals (71 characters).
constexpr std::size_t kTokenBytes = 128;
typedef char Token[kTokenBytes];

// Reads whitespace-separated tokens of at most kTokenBytes - 1 characters.
class TokenReader {
public:
    explicit TokenReader(std::FILE* f) : file_(f) {}

    // False at the end of the file; throws on a read error or an overlong token.
    bool Next(Token& token) {
        int c;
        do c = std::fgetc(file_);
        while (c != EOF && IsSpace(c));
        if (c == EOF) return CheckEnd();
        std::size_t n = 0;
        while (c != EOF && !IsSpace(c)) {
            if (n + 1 >= sizeof token) throw std::runtime_error("image dump: malformed value");
            token[n++] = static_cast<char>(c);
            c = std::fgetc(file_);
        }
        token[n] = '\0';
        if (c == EOF) CheckEnd();
        return true;
    }

private:
    static bool IsSpace(int c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
    bool CheckEnd() {
        if (std::ferror(file_)) throw std::runtime_error("image dump: read error");
        return false;
    }
    std::FILE* file_;
};

long ParseCount(TokenReader& in) {
    Token token;
    if (!in.Next(token)) throw std::runtime_error("image dump: header too short");
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(token, &end, 10);
    if (end == token || *end != '\0' || errno != 0 || v < 1 || v > kMaxDumpSamples)
        throw std::runtime_error("image dump: malformed header");
    return v;
}

// The sample is read straight into single precision, rounded once from the
// decimal text: through a double it could round twice, and a value just
// below halfway from the largest float to 2^128 would become infinite. Only
// values from halfway up read as the infinity of their sign.
float ParseSample(TokenReader& in) {
    Token token;
    if (!in.Next(token)) throw std::runtime_error("image dump: fewer samples than announced");
    char* end = nullptr;
    const float v = std::strtof(token, &end);
    if (end == token || *end != '\0') throw std::runtime_error("image dump: malformed sample");
    return v;
}

}  // namespace

// Replaces the file, in binary mode so that every line ends with one newline
// on every platform.
void ZoImage::Write(char const* fileName) {
    if (nPlanes < 1) throw std::invalid_argument("cannot dump an image without planes");
    File file(fileName ? std::fopen(fileName, "wb") : nullptr);
    if (!file) ThrowFileError("cannot open", fileName);
    std::FILE* f = file.get();
    bool ok = std::fprintf(f, "%u\n%u\n1\n", static_cast<unsigned>(height),
                           static_cast<unsigned>(width)) >= 0;
    for (int y = 0; ok && y < height; ++y) {
        const float* row = Row(*this, 0, pSteps[0], y);
        for (int x = 0; ok && x < width; ++x)
            ok = std::fprintf(f, "%1.30f\n", static_cast<double>(row[x])) >= 0;
    }
    if (!ok) ThrowFileError("cannot write", fileName);
    if (std::fclose(file.release()) != 0) ThrowFileError("cannot close", fileName);
}

// Reads the dump that Write makes. The file is outside input: the header
// must announce a sane size before anything is allocated, and the file must
// hold exactly the samples it announces.
ZoImage::ZoImage(char const* fileName) : ZoImage() {
    File file(fileName ? std::fopen(fileName, "rb") : nullptr);
    if (!file) ThrowFileError("cannot open", fileName);
    TokenReader in(file.get());
    const long rows = ParseCount(in);
    const long columns = ParseCount(in);
    if (ParseCount(in) != 1) throw std::runtime_error("image dump: not a one-plane dump");
    if (static_cast<long long>(rows) * columns > kMaxDumpSamples)
        throw std::runtime_error("image dump: image too large");

    pPlanes = new float*[1]();
    pSteps = new int[1]();
    width = static_cast<int>(columns);
    height = static_cast<int>(rows);
    nPlanes = 1;
    ImageMalloc(*this);  // the destructor releases it if reading fails below

    for (int y = 0; y < height; ++y) {
        float* row = Row(*this, 0, pSteps[0], y);
        for (int x = 0; x < width; ++x) row[x] = ParseSample(in);
    }
    Token extra;
    if (in.Next(extra)) throw std::runtime_error("image dump: more samples than announced");
}

// Each plane's rows are reached through its own step: the planes of one
// image need not share one.
void ZoImage::CopyToMatlab(float* destination) {
    const std::size_t rowFloats = static_cast<std::size_t>(width);
    float* out = destination;
    for (int p = 0; p < nPlanes; ++p) {
        for (int y = 0; y < height; ++y) {
            std::memcpy(out, Row(*this, p, pSteps[p], y), rowFloats * sizeof(float));
            out += rowFloats;
        }
    }
}

namespace {

// Zeroes columns [first, first + count) of row y in every plane, clipped to
// the row so that a line width beyond the contract cannot write past it.
void ZeroRun(ZoImage& image, int y, int first, int count) {
    const int begin = first < 0 ? 0 : first;
    const long long endWanted = static_cast<long long>(first) + count;
    const int end = endWanted > image.width ? image.width : static_cast<int>(endWanted);
    if (begin >= end) return;
    for (int p = 0; p < image.nPlanes; ++p) {
        float* row = Row(image, p, image.pSteps[p], y);
        std::memset(row + begin, 0, static_cast<std::size_t>(end - begin) * sizeof(float));
    }
}

// One diagonal: row(i) gives the row of step i; the column advances by the
// aspect ratio until the next line would cross the right edge.
template <typename RowOf>
void Diagonal(ZoImage& image, int lineWidth, float advance, float reach, RowOf rowOf) {
    float pos = 0.0f;
    const float right = static_cast<float>(image.width);
    for (int i = 0; i < image.height; ++i) {
        ZeroRun(image, rowOf(i), static_cast<int>(pos), lineWidth);
        if (right > pos + reach) pos = pos + advance;
    }
}

}  // namespace

void ZoImage::CrossIt_I(int lineWidth) {
    if (lineWidth <= 0 || nPlanes == 0) return;
    const float advance = static_cast<float>(width) / static_cast<float>(height);
    const float reach = static_cast<float>(lineWidth) + advance;
    Diagonal(*this, lineWidth, advance, reach, [](int i) { return i; });
    Diagonal(*this, lineWidth, advance, reach, [this](int i) { return height - 1 - i; });
    const int centre = width / 2;
    for (int y = 0; y < height; ++y) ZeroRun(*this, y, centre + 1, lineWidth - 1);
}
