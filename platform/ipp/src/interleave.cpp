#include <array>

#include <tmmintrin.h>

#include "ipp_copy.h"
#include "ipp_rows.h"

using ipprows::Row;

namespace {

// ---- 8- and 16-bit samples: byte shuffles -------------------------------------------
//
// Three 16-byte vectors hold kPixels whole pixels of three samples. Each plane's
// vector gathers its samples from the three pixel vectors with one byte
// shuffle per pixel vector (PSHUFB writes 0 where the mask byte has its top
// bit set) and two ORs; the way back shuffles each plane vector into the
// places of its channel in every pixel vector. The masks follow from the
// layout alone: sample c of pixel j is element 3j + c of the pixels.

constexpr char kZero = char(0x80);

template <class T>
constexpr int kPixels = 16 / int(sizeof(T));

using ByteMask = std::array<char, 16>;

// Plane c's samples that pixel vector v holds, moved into their places in
// the plane vector.
template <class T>
constexpr ByteMask GatherMask(int v, int c) {
    constexpr int n = kPixels<T>, e = int(sizeof(T));
    ByteMask m{};
    for (int j = 0; j < n; ++j) {
        const int element = 3 * j + c;
        for (int b = 0; b < e; ++b)
            m[std::size_t(e * j + b)] = element / n == v ? char(e * (element % n) + b) : kZero;
    }
    return m;
}

// The samples of plane c that belong in pixel vector v, moved into their
// places there.
template <class T>
constexpr ByteMask ScatterMask(int v, int c) {
    constexpr int n = kPixels<T>, e = int(sizeof(T));
    ByteMask m{};
    for (int lane = 0; lane < n; ++lane) {
        const int element = n * v + lane;
        for (int b = 0; b < e; ++b)
            m[std::size_t(e * lane + b)] = element % 3 == c ? char(e * (element / 3) + b) : kZero;
    }
    return m;
}

// Masks indexed [vector][channel].
template <class T, ByteMask (*Make)(int, int)>
constexpr std::array<std::array<ByteMask, 3>, 3> MaskTable() {
    std::array<std::array<ByteMask, 3>, 3> t{};
    for (int v = 0; v < 3; ++v)
        for (int c = 0; c < 3; ++c) t[std::size_t(v)][std::size_t(c)] = Make(v, c);
    return t;
}

template <class T>
struct Masks {
    static constexpr auto gather = MaskTable<T, GatherMask<T>>();
    static constexpr auto scatter = MaskTable<T, ScatterMask<T>>();
};

inline __m128i Load(const void* p) { return _mm_loadu_si128((const __m128i*)p); }
inline void Store(void* p, __m128i v) { _mm_storeu_si128((__m128i*)p, v); }
inline __m128i Shuffle(__m128i v, const ByteMask& m) { return _mm_shuffle_epi8(v, Load(m.data())); }

template <class T>
void PixelRowToPlanes(const T* s, T* d0, T* d1, T* d2, int width) {
    constexpr int n = kPixels<T>;
    const auto& g = Masks<T>::gather;
    T* const d[3] = {d0, d1, d2};
    int x = 0;
    for (; x + n <= width; x += n) {
        const T* p = s + 3 * x;
        const __m128i a = Load(p), b = Load(p + n), c = Load(p + 2 * n);
        for (int k = 0; k < 3; ++k)
            Store(d[k] + x, _mm_or_si128(_mm_or_si128(Shuffle(a, g[0][k]), Shuffle(b, g[1][k])), Shuffle(c, g[2][k])));
    }
    for (; x < width; ++x) {
        d0[x] = s[3 * x];
        d1[x] = s[3 * x + 1];
        d2[x] = s[3 * x + 2];
    }
}

template <class T>
void PlaneRowsToPixels(const T* s0, const T* s1, const T* s2, T* d, int width) {
    constexpr int n = kPixels<T>;
    const auto& m = Masks<T>::scatter;
    int x = 0;
    for (; x + n <= width; x += n) {
        const __m128i r = Load(s0 + x), g = Load(s1 + x), b = Load(s2 + x);
        T* p = d + 3 * x;
        for (int v = 0; v < 3; ++v)
            Store(p + v * n, _mm_or_si128(_mm_or_si128(Shuffle(r, m[v][0]), Shuffle(g, m[v][1])), Shuffle(b, m[v][2])));
    }
    for (; x < width; ++x) {
        d[3 * x] = s0[x];
        d[3 * x + 1] = s1[x];
        d[3 * x + 2] = s2[x];
    }
}

// ---- float samples: the compiler vectorizes these at every width --------------------

IPPROWS_INLINE void PixelRowToPlanes(const Ipp32f* s, Ipp32f* d0, Ipp32f* d1, Ipp32f* d2, int width) {
#pragma GCC ivdep
    for (int x = 0; x < width; ++x) {
        d0[x] = s[3 * x];
        d1[x] = s[3 * x + 1];
        d2[x] = s[3 * x + 2];
    }
}

IPPROWS_INLINE void PlaneRowsToPixels(const Ipp32f* s0, const Ipp32f* s1, const Ipp32f* s2, Ipp32f* d, int width) {
#pragma GCC ivdep
    for (int x = 0; x < width; ++x) {
        d[3 * x] = s0[x];
        d[3 * x + 1] = s1[x];
        d[3 * x + 2] = s2[x];
    }
}

// Float rows take the widest path; the shuffles of the integer rows already
// keep up with memory.
template <class T, class Body>
void Run(Body body) {
    if constexpr (sizeof(T) == sizeof(Ipp32f))
        ipprows::Dispatch(body);
    else
        body();
}

template <class T>
IppStatus PixelsToPlanes(const T* pSrc, int srcStep, T* const pDst[3], int dstStep, IppiSize roi) {
    if (!pDst) return ippStsNullPtrErr;
    if (IppStatus st = ipprows::Check({pSrc, pDst[0], pDst[1], pDst[2]}, roi, {srcStep, dstStep})) return st;
    Run<T>([=]() IPPROWS_LAMBDA {
        for (int y = 0; y < roi.height; ++y)
            PixelRowToPlanes(Row(pSrc, srcStep, y), Row(pDst[0], dstStep, y), Row(pDst[1], dstStep, y),
                             Row(pDst[2], dstStep, y), roi.width);
    });
    return ippStsNoErr;
}

template <class T>
IppStatus PlanesToPixels(const T* const pSrc[3], int srcStep, T* pDst, int dstStep, IppiSize roi) {
    if (!pSrc) return ippStsNullPtrErr;
    if (IppStatus st = ipprows::Check({pSrc[0], pSrc[1], pSrc[2], pDst}, roi, {srcStep, dstStep})) return st;
    Run<T>([=]() IPPROWS_LAMBDA {
        for (int y = 0; y < roi.height; ++y)
            PlaneRowsToPixels(Row(pSrc[0], srcStep, y), Row(pSrc[1], srcStep, y), Row(pSrc[2], srcStep, y),
                              Row(pDst, dstStep, y), roi.width);
    });
    return ippStsNoErr;
}

}  // namespace

IppStatus ippiCopy_8u_C3P3R(const Ipp8u* pSrc, int srcStep, Ipp8u* const pDst[3], int dstStep, IppiSize roi) {
    return PixelsToPlanes(pSrc, srcStep, pDst, dstStep, roi);
}
IppStatus ippiCopy_16u_C3P3R(const Ipp16u* pSrc, int srcStep, Ipp16u* const pDst[3], int dstStep, IppiSize roi) {
    return PixelsToPlanes(pSrc, srcStep, pDst, dstStep, roi);
}
IppStatus ippiCopy_32f_C3P3R(const Ipp32f* pSrc, int srcStep, Ipp32f* const pDst[3], int dstStep, IppiSize roi) {
    return PixelsToPlanes(pSrc, srcStep, pDst, dstStep, roi);
}
IppStatus ippiCopy_8u_P3C3R(const Ipp8u* const pSrc[3], int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi) {
    return PlanesToPixels(pSrc, srcStep, pDst, dstStep, roi);
}
IppStatus ippiCopy_16u_P3C3R(const Ipp16u* const pSrc[3], int srcStep, Ipp16u* pDst, int dstStep, IppiSize roi) {
    return PlanesToPixels(pSrc, srcStep, pDst, dstStep, roi);
}
IppStatus ippiCopy_32f_P3C3R(const Ipp32f* const pSrc[3], int srcStep, Ipp32f* pDst, int dstStep, IppiSize roi) {
    return PlanesToPixels(pSrc, srcStep, pDst, dstStep, roi);
}
