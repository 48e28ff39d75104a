// Row addressing and argument checks shared by the routines of our IPP layer.
#pragma once

#include <cstddef>
#include <initializer_list>

#include "ipptypes.h"

namespace ipprows {

// Wider paths: the row loops of a routine are compiled once for each width
// of vector the processor may have, and the widest copy that this processor
// runs is taken. Single-precision +, -, *, / and the exact conversions round
// alike at any vector width, so every copy gives identical results.
#define IPPROWS_INLINE inline __attribute__((always_inline))
// Marks the lambda holding a routine's row loops, so that it is compiled into
// each copy.
#define IPPROWS_LAMBDA __attribute__((always_inline))
#define IPPROWS_AVX2 __attribute__((target("avx2")))
#define IPPROWS_AVX512 __attribute__((target("avx2,avx512f,avx512vl,avx512bw,avx512dq")))

// Vector widths, narrowest first. AVX-512 pays where the samples are in the
// cache (the ten-row tiles of a filter run): twice the samples per load and
// store.
enum Path : int { kBaseline = 0, kAvx2 = 1, kAvx512 = 2 };

// The widest path this processor runs (within the limit that tests may set).
Path WidestPath();

template <class Body>
IPPROWS_AVX2 void RunAvx2(Body& body) {
    body();
}

template <class Body>
IPPROWS_AVX512 void RunAvx512(Body& body) {
    body();
}

// Runs body (an IPPROWS_LAMBDA holding the row loops) through the widest copy
// this processor runs.
template <class Body>
inline void Dispatch(Body body) {
    switch (WidestPath()) {
        case kAvx512: RunAvx512(body); break;
        case kAvx2: RunAvx2(body); break;
        default: body();
    }
}

// Row y of a plane; the offset is computed in 64 bits, since large planes pass
// 2^31 bytes.
template <class T>
IPPROWS_INLINE T* Row(T* base, int stepBytes, std::ptrdiff_t y) {
    return (T*)((char*)base + y * stepBytes);
}

// The checks every routine makes before touching memory: null pointers first,
// then the region, then the row steps.
inline IppStatus Check(std::initializer_list<const void*> pointers, IppiSize roi,
                       std::initializer_list<int> steps) {
    for (const void* p : pointers)
        if (!p) return ippStsNullPtrErr;
    if (roi.width < 1 || roi.height < 1) return ippStsSizeErr;
    for (int s : steps)
        if (s < 1) return ippStsStepErr;
    return ippStsNoErr;
}

// dst = op(src), sample by sample. Source and destination are either the same
// samples or disjoint: each sample is read before the same sample is written,
// so in-place use is safe, and the loop may be vectorized.
template <class S, class D, class Op>
inline void MapRows(const S* src, int srcStep, D* dst, int dstStep, IppiSize roi, Op op) {
    Dispatch([=]() IPPROWS_LAMBDA {
        for (int y = 0; y < roi.height; ++y) {
            const S* s = Row(src, srcStep, y);
            D* d = Row(dst, dstStep, y);
#pragma GCC ivdep
            for (int x = 0; x < roi.width; ++x) d[x] = op(s[x]);
        }
    });
}

// dst = op(first, second), sample by sample, with the same aliasing rule.
template <class Op>
inline void MapRows2(const Ipp32f* first, int firstStep, const Ipp32f* second, int secondStep, Ipp32f* dst,
                     int dstStep, IppiSize roi, Op op) {
    Dispatch([=]() IPPROWS_LAMBDA {
        for (int y = 0; y < roi.height; ++y) {
            const Ipp32f* a = Row(first, firstStep, y);
            const Ipp32f* b = Row(second, secondStep, y);
            Ipp32f* d = Row(dst, dstStep, y);
#pragma GCC ivdep
            for (int x = 0; x < roi.width; ++x) d[x] = op(a[x], b[x]);
        }
    });
}

}  // namespace ipprows
