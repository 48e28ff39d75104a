// Box filter with border handling.
//
// The window sums are separable: a horizontal pass turns each source row into
// its row of horizontal window sums, and a vertical pass adds 2b + 1 of those
// rows. Both passes keep running sums in double precision, far finer than the
// float samples, so a mean is rounded to float once, after the division by
// the area. Each running sum carries the exact rounding error of its every
// addition alongside: a sample large enough to swallow its neighbours in the
// sum would otherwise take them along when it leaves the window, and every
// later window would be off by them. A running
// sum cannot drop a NaN or an infinity once it has taken one in, so a row
// (horizontal) or a window of rows (vertical) that holds one is summed
// directly instead; such values then reach exactly the windows that contain
// them.
//
// The horizontal sums of the rows in the current window are kept in a ring of
// min(2b + 1, height) rows, filled ahead of the output row. Every source row is
// read before the output row of the same index is written, and for replicated
// and mirrored borders every row a later window needs is either still in the
// ring or not yet overwritten, so the filter may run in place.
#include "ipp_box.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "border_index.h"
#include "ipp_rows.h"

namespace {

using std::int64_t;

bool OddAtLeastOne(int n) { return n >= 1 && (n & 1) == 1; }

int64_t RingRows(int64_t halfHeight, int64_t height) { return std::min(2 * halfHeight + 1, height); }

// Doubles of the buffer: padded row, ring, accumulator with its rounding
// errors and three scratch rows. Returns -1 when the buffer would not fit an int.
int64_t BufferBytes(IppiSize roi, IppiSize mask) {
    const int64_t w = roi.width;
    const int64_t a = (mask.width - 1) / 2;
    const int64_t rows = RingRows((mask.height - 1) / 2, roi.height) + 5;
    const int64_t limit = INT_MAX / 8 - 128;
    if (rows > limit / w) return -1;
    const int64_t doubles = rows * w + (w + 2 * a);
    if (doubles > limit) return -1;
    const int64_t bytes = doubles * 8 + RingRows((mask.height - 1) / 2, roi.height) + 64;
    return bytes > INT_MAX ? -1 : bytes;
}

bool IsFinite(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits & 0x7ff0000000000000ull) != 0x7ff0000000000000ull;
}

bool AllFinite(const double* p, int64_t n) {
    std::uint64_t bad = 0;
    for (int64_t i = 0; i < n; ++i) {
        std::uint64_t bits;
        std::memcpy(&bits, p + i, sizeof bits);
        bad |= static_cast<std::uint64_t>((bits & 0x7ff0000000000000ull) == 0x7ff0000000000000ull);
    }
    return bad == 0;
}

// sum := sum + v, and error += the exact rounding error of that addition
// (Knuth's two-sum: exact in round-to-nearest double arithmetic for finite
// values, with no fused operations). sum + error then stays the true sum to
// far beyond double precision, whatever has passed through it.
inline void AddExactly(double& sum, double& error, double v) {
    const double t = sum + v;
    const double vPart = t - sum;
    error += (sum - (t - vPart)) + (v - vPart);
    sum = t;
}

// out[x] = sum of p[x .. x + span - 1] for x in [0, count) (all finite): one
// running sum, (s - leaving) + entering with its rounding errors, started
// afresh at the head of each of four stretches of the row, which run side by
// side so that their additions overlap in the processor instead of waiting
// on one another.
void RunningSums(const double* p, int64_t span, double* out, int64_t count) {
    double s[4], e[4];
    auto startWindow = [&](int c, int64_t x) {
        s[c] = 0.0;
        e[c] = 0.0;
        for (int64_t k = 0; k < span; ++k) AddExactly(s[c], e[c], p[x + k]);
        out[x] = s[c] + e[c];
    };
    auto slide = [&](int c, int64_t x) {
        AddExactly(s[c], e[c], -p[x - 1]);
        AddExactly(s[c], e[c], p[x + span - 1]);
        out[x] = s[c] + e[c];
    };
    const int64_t stretch = count / 4;
    const int64_t starts[4] = {0, stretch, 2 * stretch, 3 * stretch};
    for (int c = 0; c < 4; ++c) startWindow(c, starts[c]);
    const int64_t shared = stretch > 0 ? stretch : 1;  // a row shorter than 4: the last stretch does it all
    for (int64_t i = 1; i < shared; ++i)
        for (int c = 0; c < 4; ++c) slide(c, starts[c] + i);
    for (int64_t x = starts[3] + shared; x < count; ++x) slide(3, x);
}

struct SumRow {
    const double* sums;
    bool finite;
};

class BoxPass {
public:
    BoxPass(const Ipp32f* src, int srcStep, Ipp32f* dst, int dstStep, IppiSize roi, IppiSize mask,
            IppiBorderType border, Ipp32f borderValue, Ipp8u* buffer)
        : src_(src), srcStep_(srcStep), dst_(dst), dstStep_(dstStep), w_(roi.width), h_(roi.height),
          a_((mask.width - 1) / 2), b_((mask.height - 1) / 2), border_(border), value_(borderValue),
          area_(static_cast<double>(mask.width) * static_cast<double>(mask.height)),
          ringRows_(RingRows(b_, h_)) {
        double* p = ipp_detail::AlignUp64<double>(buffer);
        padded_ = p;
        p += w_ + 2 * a_;
        ring_ = p;
        p += ringRows_ * w_;
        acc_ = p;
        accError_ = p + w_;
        leave_ = p + 2 * w_;
        enter_ = p + 3 * w_;
        constRow_ = p + 4 * w_;
        ringFinite_ = reinterpret_cast<bool*>(p + 5 * w_);
    }

    void Run() {
        if (border_ == ippBorderConst) FillConstRow();
        const int64_t firstRows = std::min(h_ - 1, b_);
        for (int64_t y = 0; y <= firstRows; ++y) InsertRow(y);

        int nonFinite = SumWindowDirectly(0);
        bool accExact = nonFinite == 0;
        WriteRow(0);
        for (int64_t y = 1; y < h_; ++y) {
            // The leaving row's sums must be used before its ring slot is reused.
            const SumRow leave = VirtualRow(y - b_ - 1, leave_);
            if (accExact) Subtract(leave.sums);
            const int64_t entering = y + b_;
            if (entering < h_) InsertRow(entering);
            const SumRow enter = VirtualRow(entering, enter_);
            nonFinite += static_cast<int>(!enter.finite) - static_cast<int>(!leave.finite);
            if (nonFinite == 0 && accExact) {
                Add(enter.sums);
            } else {
                SumWindowDirectly(y);
                accExact = nonFinite == 0;
            }
            WriteRow(y);
        }
    }

private:
    const float* SrcRow(int64_t y) const { return ipprows::Row(src_, srcStep_, y); }
    float* DstRow(int64_t y) const { return ipprows::Row(dst_, dstStep_, y); }
    double* RingSlot(int64_t y) const { return ring_ + (y % ringRows_) * w_; }

    void FillConstRow() {
        const double rowSum = static_cast<double>(2 * a_ + 1) * static_cast<double>(value_);
        std::fill(constRow_, constRow_ + w_, rowSum);
    }

    // The row with a samples of border on either side, in double.
    void FillPadded(const float* row) {
        double* centre = padded_ + a_;
        for (int64_t x = 0; x < w_; ++x) centre[x] = row[x];
        for (int64_t i = 1; i <= a_; ++i) {
            centre[-i] = BorderSample(row, -i);
            centre[w_ - 1 + i] = BorderSample(row, w_ - 1 + i);
        }
    }

    double BorderSample(const float* row, int64_t x) const {
        switch (border_) {
            case ippBorderConst: return value_;
            case ippBorderRepl: return row[ipp_detail::ReplicateIndex(x, w_)];
            case ippBorderMirror: return row[ipp_detail::MirrorIndex(x, w_)];
            default: return row[x];  // in memory around the region
        }
    }

    // Horizontal window sums of one source row; reports whether all are finite.
    bool HorizontalSums(const float* row, double* out) {
        FillPadded(row);
        const int64_t n = w_ + 2 * a_;
        const int64_t span = 2 * a_ + 1;
        if (AllFinite(padded_, n)) {
            RunningSums(padded_, span, out, w_);
            return true;
        }
        std::copy(padded_, padded_ + w_, out);
        for (int64_t k = 1; k < span; ++k) {
            const double* p = padded_ + k;
            for (int64_t x = 0; x < w_; ++x) out[x] += p[x];
        }
        return false;
    }

    void InsertRow(int64_t y) { ringFinite_[y % ringRows_] = HorizontalSums(SrcRow(y), RingSlot(y)); }

    // Horizontal sums of row y of the bordered image; rows beyond the region
    // that are not folded back into it are made in scratch.
    SumRow VirtualRow(int64_t y, double* scratch) {
        if (y < 0 || y >= h_) {
            switch (border_) {
                case ippBorderConst: return {constRow_, IsFinite(static_cast<double>(value_))};
                case ippBorderRepl: y = ipp_detail::ReplicateIndex(y, h_); break;
                case ippBorderMirror: y = ipp_detail::MirrorIndex(y, h_); break;
                default: {
                    const bool finite = HorizontalSums(SrcRow(y), scratch);
                    return {scratch, finite};
                }
            }
        }
        return {RingSlot(y), ringFinite_[y % ringRows_]};
    }

    // acc := sum of the window's rows of sums; returns how many hold a NaN or
    // an infinity. The sums themselves are the plain ones; their rounding
    // errors are kept only while every row is finite.
    int SumWindowDirectly(int64_t y) {
        std::fill(acc_, acc_ + w_, 0.0);
        std::fill(accError_, accError_ + w_, 0.0);
        int nonFinite = 0;
        for (int64_t k = -b_; k <= b_; ++k) {
            const SumRow row = VirtualRow(y + k, leave_);
            nonFinite += static_cast<int>(!row.finite);
            Add(row.sums);
        }
        if (nonFinite != 0) std::fill(accError_, accError_ + w_, 0.0);
        return nonFinite;
    }

    void Add(const double* sums) {
        for (int64_t x = 0; x < w_; ++x) AddExactly(acc_[x], accError_[x], sums[x]);
    }
    void Subtract(const double* sums) {
        for (int64_t x = 0; x < w_; ++x) AddExactly(acc_[x], accError_[x], -sums[x]);
    }

    void WriteRow(int64_t y) {
        float* out = DstRow(y);
        for (int64_t x = 0; x < w_; ++x) out[x] = static_cast<float>((acc_[x] + accError_[x]) / area_);
    }

    const Ipp32f* src_;
    int srcStep_;
    Ipp32f* dst_;
    int dstStep_;
    int64_t w_, h_, a_, b_;
    IppiBorderType border_;
    Ipp32f value_;
    double area_;
    int64_t ringRows_;
    double* padded_;
    double* ring_;
    double* acc_;
    double* accError_;  // rounding errors of the running sums in acc_
    double* leave_;
    double* enter_;
    double* constRow_;
    bool* ringFinite_;
};

IppStatus CheckRequest(IppiSize roi, IppiSize mask) {
    if (roi.width < 1 || roi.height < 1) return ippStsSizeErr;
    if (!OddAtLeastOne(mask.width) || !OddAtLeastOne(mask.height)) return ippStsMaskSizeErr;
    return BufferBytes(roi, mask) < 0 ? ippStsSizeErr : ippStsNoErr;
}

}  // namespace

IppStatus ippiFilterBoxBorderGetBufferSize(IppiSize roiSize, IppiSize maskSize, IppDataType dataType,
                                           int numChannels, int* pBufferSize) {
    if (pBufferSize == nullptr) return ippStsNullPtrErr;
    if (dataType != ipp32f) return ippStsDataTypeErr;
    if (numChannels != 1) return ippStsBadArgErr;
    const IppStatus status = CheckRequest(roiSize, maskSize);
    if (status != ippStsNoErr) return status;
    *pBufferSize = static_cast<int>(BufferBytes(roiSize, maskSize));
    return ippStsNoErr;
}

IppStatus ippiFilterBoxBorder_32f_C1R(const Ipp32f* pSrc, int srcStep, Ipp32f* pDst, int dstStep,
                                      IppiSize dstRoiSize, IppiSize maskSize, IppiBorderType border,
                                      const Ipp32f* borderValue, Ipp8u* pBuffer) {
    if (pSrc == nullptr || pDst == nullptr || pBuffer == nullptr) return ippStsNullPtrErr;
    if (border == ippBorderConst && borderValue == nullptr) return ippStsNullPtrErr;
    if (border != ippBorderConst && border != ippBorderRepl && border != ippBorderMirror &&
        border != ippBorderInMem)
        return ippStsBorderErr;
    if (srcStep < 1 || dstStep < 1) return ippStsStepErr;
    const IppStatus status = CheckRequest(dstRoiSize, maskSize);
    if (status != ippStsNoErr) return status;
    const Ipp32f value = border == ippBorderConst ? *borderValue : 0.0f;
    BoxPass(pSrc, srcStep, pDst, dstStep, dstRoiSize, maskSize, border, value, pBuffer).Run();
    return ippStsNoErr;
}
