// Writes the sample image the README's first command filters: a 64x48
// 16-bit PPM with smooth gradients, a bright disc and fine texture, so that
// every detail scale has something to work on. Integer arithmetic only, so
// every platform writes the same bytes.
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: dravolimex-make-sample OUTPUT.ppm\n", stderr);
        return 2;
    }
    const int width = 64, height = 48, maxValue = 65535;
    std::vector<unsigned char> data;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int dx = x - 40, dy = y - 20;
            const bool disc = dx * dx + dy * dy < 100;
            const int texture = ((x ^ y) & 1) ? 1500 : -1500;  // one-pixel checker
            const int stripes = (x / 4) % 2 ? 3000 : 0;        // four-pixel stripes
            int rgb[3] = {
                8000 + x * 700 + texture,
                6000 + y * 900 + stripes,
                30000 - x * 200 - y * 200 + texture,
            };
            for (int& c : rgb) {
                if (disc) c += 20000;
                c = c < 0 ? 0 : c > maxValue ? maxValue : c;
                data.push_back(static_cast<unsigned char>(c >> 8));
                data.push_back(static_cast<unsigned char>(c & 0xFF));
            }
        }
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out, "P6\n%d %d\n%d\n", width, height, maxValue);
    const bool ok = std::fwrite(data.data(), 1, data.size(), out) == data.size();
    return std::fclose(out) == 0 && ok ? 0 : 1;
}
