/*
 * Keeps a normalized IIR filter and its delay line in one heap block and filters float buffers in
 * place with double arithmetic, carrying the delay line from call to call. ippsIIRInitAlloc64f_32f
 * must come first: it divides every tap by a0 and loads the delay line through
 * ippsIIRSetDlyLine64f_32f. ippsIIR64f_32f_I then runs a fixed third-order loop or a loop for any
 * order, and ippsIIRFree64f_32f releases the block. ippsFlip_32f_I reverses a buffer in place.
 */
#include "ipp_iir.h"

#include <algorithm>
#include <new>

struct IppsIIRState64f_32f {
    int order;
    Ipp64f* b;      // order + 1 numerator taps, divided by a0
    Ipp64f* a;      // order + 1 denominator taps, divided by a0 (a[0] is 1)
    Ipp64f* delay;  // d1..dN, stored from index 0
};

namespace {

// The whole state is one block: the record followed by its three arrays.
IppsIIRState64f_32f* NewState(int order) {
    const std::size_t taps = static_cast<std::size_t>(order) + 1;
    // Order 3, for example, gives 4 + 4 + 3 = 11 doubles after the record; because it is one
    // block, ippsIIRFree64f_32f releases everything with a single delete.
    const std::size_t doubles = 2 * taps + static_cast<std::size_t>(order);
    void* block = ::operator new(sizeof(IppsIIRState64f_32f) + doubles * sizeof(Ipp64f),
                                 std::nothrow);
    if (!block) return nullptr;
    auto* state = static_cast<IppsIIRState64f_32f*>(block);
    auto* values = reinterpret_cast<Ipp64f*>(state + 1);
    state->order = order;
    state->b = values;
    state->a = values + taps;
    state->delay = values + 2 * taps;
    return state;
}

void FilterOrder3(Ipp32f* p, int len, IppsIIRState64f_32f& s) {
    const double b0 = s.b[0], b1 = s.b[1], b2 = s.b[2], b3 = s.b[3];
    const double a1 = s.a[1], a2 = s.a[2], a3 = s.a[3];
    double d1 = s.delay[0], d2 = s.delay[1], d3 = s.delay[2];
    // Transposed direct form: y takes d1, then each delay takes the next one's old value, so the
    // updates must run from d1 down to d3.
    for (int n = 0; n < len; ++n) {
        const double x = p[n];
        const double y = b0 * x + d1;
        d1 = b1 * x - a1 * y + d2;
        d2 = b2 * x - a2 * y + d3;
        d3 = b3 * x - a3 * y;
        p[n] = static_cast<Ipp32f>(y);
    }
    s.delay[0] = d1;
    s.delay[1] = d2;
    s.delay[2] = d3;
}

void FilterAnyOrder(Ipp32f* p, int len, IppsIIRState64f_32f& s) {
    const int order = s.order;
    double* d = s.delay;
    for (int n = 0; n < len; ++n) {
        const double x = p[n];
        const double y = s.b[0] * x + d[0];
        // Ascending k reads d[k] before step k + 1 overwrites it, the same order the third-order
        // loop keeps.
        for (int k = 1; k < order; ++k) d[k - 1] = s.b[k] * x - s.a[k] * y + d[k];
        d[order - 1] = s.b[order] * x - s.a[order] * y;
        p[n] = static_cast<Ipp32f>(y);
    }
}

}  // namespace

IppStatus ippsIIRInitAlloc64f_32f(IppsIIRState64f_32f** ppState, const Ipp64f* pTaps, int order,
                                  const Ipp64f* pDlyLine) {
    if (!ppState || !pTaps) return ippStsNullPtrErr;
    *ppState = nullptr;
    if (order < 1) return ippStsSizeErr;
    // pTaps holds b0..bN followed by a0..aN, so a0 sits at index order + 1; dividing by it leaves
    // a[0] equal to 1.
    const Ipp64f a0 = pTaps[order + 1];
    if (a0 == 0.0) return ippStsDivByZeroErr;
    IppsIIRState64f_32f* state = NewState(order);
    if (!state) return ippStsMemAllocErr;
    for (int k = 0; k <= order; ++k) {
        state->b[k] = pTaps[k] / a0;
        state->a[k] = pTaps[order + 1 + k] / a0;
    }
    ippsIIRSetDlyLine64f_32f(state, pDlyLine);
    *ppState = state;
    return ippStsNoErr;
}

IppStatus ippsIIRFree64f_32f(IppsIIRState64f_32f* pState) {
    if (!pState) return ippStsNullPtrErr;
    ::operator delete(pState);
    return ippStsNoErr;
}

IppStatus ippsIIRSetDlyLine64f_32f(IppsIIRState64f_32f* pState, const Ipp64f* pDlyLine) {
    if (!pState) return ippStsNullPtrErr;
    // A null pDlyLine clears the delay line to zeros.
    for (int k = 0; k < pState->order; ++k) pState->delay[k] = pDlyLine ? pDlyLine[k] : 0.0;
    return ippStsNoErr;
}

IppStatus ippsIIR64f_32f_I(Ipp32f* pSrcDst, int len, IppsIIRState64f_32f* pState) {
    if (!pSrcDst || !pState) return ippStsNullPtrErr;
    if (len < 1) return ippStsSizeErr;
    if (pState->order == 3)
        FilterOrder3(pSrcDst, len, *pState);
    else
        FilterAnyOrder(pSrcDst, len, *pState);
    return ippStsNoErr;
}

IppStatus ippsFlip_32f_I(Ipp32f* pSrcDst, int len) {
    if (!pSrcDst) return ippStsNullPtrErr;
    if (len < 1) return ippStsSizeErr;
    std::reverse(pSrcDst, pSrcDst + len);
    return ippStsNoErr;
}
