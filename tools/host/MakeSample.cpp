// Writes the sample image the README's first command filters: a 64x48
// 16-bit PPM with smooth gradients, a bright disc and fine texture, so that
// every detail scale has something to work on. Given a size, the same
// picture stretched to it (6000 4000 makes the 24-megapixel image that file
// runs are timed on). Integer arithmetic only, so every platform writes the
// same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr std::int64_t kWidth = 64, kHeight = 48;  // the picture's own size
constexpr int kMaxValue = 65535;

// One row, big-endian RGB; x and y are stretched onto the 64 x 48 picture.
void MakeRow(std::vector<unsigned char>& row, std::int64_t y, std::int64_t width, std::int64_t height) {
    row.clear();
    const std::int64_t py = y * kHeight / height;
    for (std::int64_t x = 0; x < width; ++x) {
        const std::int64_t px = x * kWidth / width;
        const std::int64_t dx = px - 40, dy = py - 20;
        const bool disc = dx * dx + dy * dy < 100;
        const std::int64_t texture = ((x ^ y) & 1) ? 1500 : -1500;  // one-pixel checker
        const std::int64_t stripes = (px / 4) % 2 ? 3000 : 0;       // four-pixel stripes at 64 wide
        std::int64_t rgb[3] = {
            8000 + x * 700 * kWidth / width + texture,
            6000 + y * 900 * kHeight / height + stripes,
            30000 - x * 200 * kWidth / width - y * 200 * kHeight / height + texture,
        };
        for (std::int64_t& c : rgb) {
            if (disc) c += 20000;
            c = c < 0 ? 0 : c > kMaxValue ? kMaxValue : c;
            row.push_back(static_cast<unsigned char>(c >> 8));
            row.push_back(static_cast<unsigned char>(c & 0xFF));
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        std::fputs("usage: dravolimex-make-sample OUTPUT.ppm [WIDTH HEIGHT]\n", stderr);
        return 2;
    }
    const std::int64_t width = argc == 4 ? std::atoll(argv[2]) : kWidth;
    const std::int64_t height = argc == 4 ? std::atoll(argv[3]) : kHeight;
    if (width < 1 || height < 1 || width > 1 << 20 || height > 1 << 20) {
        std::fputs("dravolimex-make-sample: WIDTH and HEIGHT are 1 to 1048576\n", stderr);
        return 2;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(argv[1], "wb"), std::fclose);
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    bool ok = std::fprintf(out.get(), "P6\n%lld %lld\n%d\n", static_cast<long long>(width),
                           static_cast<long long>(height), kMaxValue) > 0;
    std::vector<unsigned char> row;
    for (std::int64_t y = 0; y < height && ok; ++y) {
        MakeRow(row, y, width, height);
        ok = std::fwrite(row.data(), 1, row.size(), out.get()) == row.size();
    }
    return std::fclose(out.release()) == 0 && ok ? 0 : 1;
}
