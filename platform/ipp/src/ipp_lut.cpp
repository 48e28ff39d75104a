#include "ipp_lut.h"

#include <algorithm>
#include <cstddef>

namespace {

// The cubic of one interval in Newton form over its (up to) four nodes.
// Intervals near the ends borrow nodes from further inside, so every interval
// uses four consecutive points when there are four.
struct IntervalCubic {
    double node[3];
    double coef[4];
    int degree;

    void Build(const Ipp32f* levels, const Ipp32f* values, int n, int k) {
        const int count = std::min(n, 4);
        const int first = std::clamp(k - 1, 0, n - count);
        double xs[4], dd[4];
        for (int i = 0; i < count; ++i) {
            xs[i] = levels[first + i];
            dd[i] = values[first + i];
        }
        // Divided differences in place: dd[i] becomes f[x0..xi].
        for (int order = 1; order < count; ++order)
            for (int i = count - 1; i >= order; --i)
                dd[i] = (dd[i] - dd[i - 1]) / (xs[i] - xs[i - order]);
        degree = count - 1;
        for (int i = 0; i < count; ++i) coef[i] = dd[i];
        for (int i = 0; i < degree; ++i) node[i] = xs[i];
    }

    double operator()(double v) const {
        double r = coef[degree];
        for (int i = degree - 1; i >= 0; --i) r = r * (v - node[i]) + coef[i];
        return r;
    }
};

bool StrictlyAscending(const Ipp32f* levels, int n) {
    for (int i = 1; i < n; ++i)
        if (!(levels[i - 1] < levels[i])) return false;  // also refuses NaN
    return true;
}

}  // namespace

IppStatus ippiLUT_Cubic_32f_C1R(const Ipp32f* pSrc, int srcStep, Ipp32f* pDst, int dstStep,
                                IppiSize roiSize, const Ipp32f* pValues, const Ipp32f* pLevels,
                                int nLevels) {
    if (pSrc == nullptr || pDst == nullptr || pValues == nullptr || pLevels == nullptr)
        return ippStsNullPtrErr;
    if (roiSize.width < 1 || roiSize.height < 1) return ippStsSizeErr;
    if (srcStep < 1 || dstStep < 1) return ippStsStepErr;
    if (nLevels < 2 || !StrictlyAscending(pLevels, nLevels)) return ippStsBadArgErr;

    const Ipp32f* levelsEnd = pLevels + nLevels;
    const Ipp32f lo = pLevels[0];
    const Ipp32f hi = pLevels[nLevels - 1];
    IntervalCubic cubic{};
    int built = -1;  // interval whose cubic is in `cubic`
    for (int y = 0; y < roiSize.height; ++y) {
        const Ipp32f* in = reinterpret_cast<const Ipp32f*>(
            reinterpret_cast<const char*>(pSrc) + static_cast<std::ptrdiff_t>(y) * srcStep);
        Ipp32f* out = reinterpret_cast<Ipp32f*>(reinterpret_cast<char*>(pDst) +
                                                static_cast<std::ptrdiff_t>(y) * dstStep);
        for (int x = 0; x < roiSize.width; ++x) {
            const Ipp32f v = in[x];
            if (!(v >= lo && v < hi)) {  // outside the curve, or NaN
                out[x] = v;
                continue;
            }
            // Interval k holds levels[k] <= v < levels[k + 1]; neighbouring
            // samples usually share one, so its cubic is kept between samples.
            const int k = static_cast<int>(std::upper_bound(pLevels, levelsEnd, v) - pLevels) - 1;
            if (k != built) {
                cubic.Build(pLevels, pValues, nLevels, k);
                built = k;
            }
            out[x] = static_cast<Ipp32f>(cubic(v));
        }
    }
    return ippStsNoErr;
}
