// Row addressing and argument checks shared by the routines of our IPP layer.
#pragma once

#include <cstddef>
#include <initializer_list>

#include "ipptypes.h"

namespace ipprows {

// Row y of a plane; the offset is computed in 64 bits, since large planes pass
// 2^31 bytes.
template <class T>
inline T* Row(T* base, int stepBytes, int y) {
    return (T*)((char*)base + (std::ptrdiff_t)y * stepBytes);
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
    for (int y = 0; y < roi.height; ++y) {
        const S* s = Row(src, srcStep, y);
        D* d = Row(dst, dstStep, y);
#pragma GCC ivdep
        for (int x = 0; x < roi.width; ++x) d[x] = op(s[x]);
    }
}

// dst = op(first, second), sample by sample, with the same aliasing rule.
template <class Op>
inline void MapRows2(const Ipp32f* first, int firstStep, const Ipp32f* second, int secondStep, Ipp32f* dst,
                     int dstStep, IppiSize roi, Op op) {
    for (int y = 0; y < roi.height; ++y) {
        const Ipp32f* a = Row(first, firstStep, y);
        const Ipp32f* b = Row(second, secondStep, y);
        Ipp32f* d = Row(dst, dstStep, y);
#pragma GCC ivdep
        for (int x = 0; x < roi.width; ++x) d[x] = op(a[x], b[x]);
    }
}

}  // namespace ipprows
