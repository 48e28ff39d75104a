#include "ipp_color.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// BT.709 primaries to CIE XYZ, and the D65 white point.
constexpr double kM[3][3] = {
    {0.412453, 0.357580, 0.180423},
    {0.212671, 0.715160, 0.072169},
    {0.019334, 0.119193, 0.950227},
};
constexpr double kXn = 0.950455;
constexpr double kZn = 1.088753;
constexpr double kEpsilon = 0.008856;

// Cube root for the range that linear RGB in 0 to 1 produces: a bit-level
// first guess (within 5 %) refined by three Halley steps, each tripling the
// correct digits, to within 1e-15 relative. Several times faster than the
// library's cube root; values far outside that range go to the library.
inline double CubeRoot(double t) {
    if (!(t > kEpsilon && t < 1e6)) return std::cbrt(t);
    std::uint64_t bits;
    std::memcpy(&bits, &t, sizeof bits);
    bits = bits / 3 + 0x2A9F7893782DA1CEull;
    double y;
    std::memcpy(&y, &bits, sizeof y);
    for (int i = 0; i < 3; ++i) {
        const double y3 = y * y * y;
        y = y * (y3 + 2.0 * t) / (2.0 * y3 + t);
    }
    return y;
}

// The cube root with CIE's linear segment near black.
inline double LabF(double t) { return t > kEpsilon ? CubeRoot(t) : 7.787 * t + 16.0 / 116.0; }

inline void PixelToLab(const Ipp32f* in, Ipp32f* out) {
    const double r = in[0], g = in[1], b = in[2];
    const double x = (kM[0][0] * r + kM[0][1] * g + kM[0][2] * b) / kXn;
    const double y = kM[1][0] * r + kM[1][1] * g + kM[1][2] * b;
    const double z = (kM[2][0] * r + kM[2][1] * g + kM[2][2] * b) / kZn;
    const double fy = LabF(y);
    out[0] = static_cast<Ipp32f>(y > kEpsilon ? 116.0 * fy - 16.0 : 903.3 * y);
    out[1] = static_cast<Ipp32f>(500.0 * (LabF(x) - fy));
    out[2] = static_cast<Ipp32f>(200.0 * (fy - LabF(z)));
}

}  // namespace

IppStatus ippiRGBToLab_32f_C3R(const Ipp32f* pSrc, int srcStep, Ipp32f* pDst, int dstStep,
                               IppiSize roiSize) {
    if (pSrc == nullptr || pDst == nullptr) return ippStsNullPtrErr;
    if (roiSize.width < 1 || roiSize.height < 1) return ippStsSizeErr;
    if (srcStep < 1 || dstStep < 1) return ippStsStepErr;
    for (int y = 0; y < roiSize.height; ++y) {
        const Ipp32f* in = reinterpret_cast<const Ipp32f*>(
            reinterpret_cast<const char*>(pSrc) + static_cast<std::ptrdiff_t>(y) * srcStep);
        Ipp32f* out = reinterpret_cast<Ipp32f*>(reinterpret_cast<char*>(pDst) +
                                                static_cast<std::ptrdiff_t>(y) * dstStep);
        for (int x = 0; x < roiSize.width; ++x) PixelToLab(in + 3 * static_cast<std::ptrdiff_t>(x), out + 3 * static_cast<std::ptrdiff_t>(x));
    }
    return ippStsNoErr;
}
