// Writes the benchmarks' photo-like test image as a 16-bit binary PPM, for
// timing whole file runs through the host program:
//   bench_make_ppm WIDTH HEIGHT OUTPUT.ppm
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "PhotoImage.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: bench_make_ppm WIDTH HEIGHT OUTPUT.ppm\n", stderr);
        return 2;
    }
    int const width = std::atoi(argv[1]), height = std::atoi(argv[2]);
    if (width < 1 || height < 1) return 2;
    HostBuffer const image = MakePhotoImage(width, height, 3, 1);  // full scale 32768
    std::vector<unsigned char> bytes(image.bytes.size());
    auto const* samples = reinterpret_cast<std::uint16_t const*>(image.bytes.data());
    for (std::size_t i = 0; i < bytes.size() / 2; ++i) {
        // PPM samples are big-endian, full scale 65535.
        unsigned const v = samples[i] >= 32768 ? 65535u : samples[i] * 2u;
        bytes[2 * i] = static_cast<unsigned char>(v >> 8);
        bytes[2 * i + 1] = static_cast<unsigned char>(v & 0xFF);
    }
    std::FILE* out = std::fopen(argv[3], "wb");
    if (!out) {
        std::perror(argv[3]);
        return 1;
    }
    std::fprintf(out, "P6\n%d %d\n65535\n", width, height);
    bool const ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && ok ? 0 : 1;
}
