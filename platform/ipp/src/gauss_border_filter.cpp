// Gaussian filter with border handling.
//
// Separable: each source row is filtered horizontally into a ring of
// min(kernel size, height) rows, filled ahead of the output row, and each
// output row is the weighted sum of the ring rows of its window. Every source
// row is read before the output row of the same index is written, and every
// row a later window needs is then either in the ring or not yet overwritten,
// so the filter may run in place.
#include "ipp_gauss_border.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <new>

#include "border_index.h"
#include "ipp_rows.h"

struct IppFilterGaussianSpec {
    int width;
    int height;
    int kernelSize;
    IppiBorderType border;
    // kernelSize taps follow the record.
    float* Taps() { return reinterpret_cast<float*>(this + 1); }
};

namespace {

using std::int64_t;

int64_t RingRows(int64_t kernelSize, int64_t height) { return std::min(kernelSize, height); }

int64_t SpecBytes(int64_t kernelSize) {
    return static_cast<int64_t>(sizeof(IppFilterGaussianSpec)) + kernelSize * 4 + 64;
}

// Floats of the buffer: ring, padded row and the row of a constant border.
// Returns -1 when the buffer would not fit an int.
int64_t BufferBytes(IppiSize roi, int64_t kernelSize) {
    const int64_t w = roi.width;
    const int64_t rows = RingRows(kernelSize, roi.height) + 1;
    const int64_t limit = INT_MAX / 4 - 128;
    if (rows > limit / w) return -1;
    const int64_t floats = rows * w + w + kernelSize;
    return floats > limit ? -1 : floats * 4 + 64;
}

IppStatus CheckRequest(IppiSize roi, Ipp32u kernelSize, IppDataType dataType, int numChannels) {
    if (dataType != ipp32f) return ippStsDataTypeErr;
    if (numChannels != 1) return ippStsBadArgErr;
    if (roi.width < 1 || roi.height < 1) return ippStsSizeErr;
    if (kernelSize < 3 || (kernelSize & 1u) == 0 || kernelSize > static_cast<Ipp32u>(INT_MAX / 8))
        return ippStsMaskSizeErr;
    return BufferBytes(roi, kernelSize) < 0 ? ippStsSizeErr : ippStsNoErr;
}

class GaussPass {
public:
    GaussPass(const Ipp32f* src, int srcStep, Ipp32f* dst, int dstStep, IppiSize roi, Ipp32f borderValue,
              IppFilterGaussianSpec& spec, Ipp8u* buffer)
        : src_(src), srcStep_(srcStep), dst_(dst), dstStep_(dstStep), w_(roi.width), h_(roi.height),
          size_(spec.kernelSize), r_((spec.kernelSize - 1) / 2), taps_(spec.Taps()), border_(spec.border),
          value_(borderValue), ringRows_(RingRows(size_, h_)) {
        float* p = ipp_detail::AlignUp64<float>(buffer);
        ring_ = p;
        p += ringRows_ * w_;
        constRow_ = p;
        padded_ = p + w_;
    }

    void Run() {
        if (border_ == ippBorderConst) FillConstRow();
        const int64_t firstRows = std::min(h_ - 1, r_);
        for (int64_t y = 0; y <= firstRows; ++y) InsertRow(y);
        for (int64_t y = 0; y < h_; ++y) {
            if (y > 0 && y + r_ < h_) InsertRow(y + r_);
            WriteRow(y);
        }
    }

private:
    const float* SrcRow(int64_t y) const { return ipprows::Row(src_, srcStep_, y); }
    float* DstRow(int64_t y) const { return ipprows::Row(dst_, dstStep_, y); }
    float* RingSlot(int64_t y) const { return ring_ + (y % ringRows_) * w_; }

    float Fold(const float* row, int64_t x) const {
        switch (border_) {
            case ippBorderConst: return value_;
            case ippBorderMirror: return row[ipp_detail::MirrorIndex(x, w_)];
            default: return row[ipp_detail::ReplicateIndex(x, w_)];
        }
    }

    // A row of the constant border, filtered horizontally with the same
    // summation order as any other row.
    void FillConstRow() {
        float s = taps_[0] * value_;
        for (int64_t k = 1; k < size_; ++k) s += taps_[k] * value_;
        std::fill(constRow_, constRow_ + w_, s);
    }

    void InsertRow(int64_t y) {
        const float* row = SrcRow(y);
        float* centre = padded_ + r_;
        std::copy(row, row + w_, centre);
        for (int64_t i = 1; i <= r_; ++i) {
            centre[-i] = Fold(row, -i);
            centre[w_ - 1 + i] = Fold(row, w_ - 1 + i);
        }
        WeightedSum(RingSlot(y), [this](int64_t k) -> const float* { return padded_ + k; });
    }

    const float* VirtualRow(int64_t y) const {
        if (y < 0 || y >= h_) {
            if (border_ == ippBorderConst) return constRow_;
            y = border_ == ippBorderMirror ? ipp_detail::MirrorIndex(y, h_) : ipp_detail::ReplicateIndex(y, h_);
        }
        return RingSlot(y);
    }

    void WriteRow(int64_t y) {
        WeightedSum(DstRow(y), [this, y](int64_t k) { return VirtualRow(y - r_ + k); });
    }

    // out[x] = sum over k of taps[k] * input(k)[x], added in order of k. Four
    // taps are added per visit of out[x], which keeps the order of the
    // additions and saves three loads and stores of the sum.
    template <typename Input>
    void WeightedSum(float* out, Input input) const {
        const float* first = input(0);
        const float t0 = taps_[0];
        for (int64_t x = 0; x < w_; ++x) out[x] = t0 * first[x];
        int64_t k = 1;
        for (; k + 4 <= size_; k += 4) {
            const float *a = input(k), *b = input(k + 1), *c = input(k + 2), *d = input(k + 3);
            const float ta = taps_[k], tb = taps_[k + 1], tc = taps_[k + 2], td = taps_[k + 3];
            for (int64_t x = 0; x < w_; ++x) {
                float s = out[x];
                s += ta * a[x];
                s += tb * b[x];
                s += tc * c[x];
                s += td * d[x];
                out[x] = s;
            }
        }
        for (; k < size_; ++k) {
            const float* in = input(k);
            const float t = taps_[k];
            for (int64_t x = 0; x < w_; ++x) out[x] += t * in[x];
        }
    }

    const Ipp32f* src_;
    int srcStep_;
    Ipp32f* dst_;
    int dstStep_;
    int64_t w_, h_, size_, r_;
    const float* taps_;
    IppiBorderType border_;
    Ipp32f value_;
    int64_t ringRows_;
    float* ring_;
    float* constRow_;
    float* padded_;
};

}  // namespace

IppStatus ippiFilterGaussianGetBufferSize(IppiSize roiSize, Ipp32u kernelSize, IppDataType dataType,
                                          int numChannels, int* pSpecSize, int* pBufferSize) {
    if (pSpecSize == nullptr || pBufferSize == nullptr) return ippStsNullPtrErr;
    const IppStatus status = CheckRequest(roiSize, kernelSize, dataType, numChannels);
    if (status != ippStsNoErr) return status;
    *pSpecSize = static_cast<int>(SpecBytes(kernelSize));
    *pBufferSize = static_cast<int>(BufferBytes(roiSize, kernelSize));
    return ippStsNoErr;
}

IppStatus ippiFilterGaussianInit(IppiSize roiSize, Ipp32u kernelSize, Ipp32f sigma, IppiBorderType borderType,
                                 IppDataType dataType, int numChannels, IppFilterGaussianSpec* pSpec,
                                 Ipp8u* pBuffer) {
    if (pSpec == nullptr || pBuffer == nullptr) return ippStsNullPtrErr;
    const IppStatus status = CheckRequest(roiSize, kernelSize, dataType, numChannels);
    if (status != ippStsNoErr) return status;
    if (!(sigma > 0.0f) || !std::isfinite(sigma)) return ippStsBadArgErr;
    if (borderType != ippBorderConst && borderType != ippBorderRepl && borderType != ippBorderMirror)
        return ippStsBorderErr;

    IppFilterGaussianSpec* spec = new (pSpec) IppFilterGaussianSpec{roiSize.width, roiSize.height,
                                                                    static_cast<int>(kernelSize), borderType};
    const int64_t r = (static_cast<int64_t>(kernelSize) - 1) / 2;
    const double twoVariance = 2.0 * static_cast<double>(sigma) * static_cast<double>(sigma);
    double total = 0.0;
    for (int64_t i = -r; i <= r; ++i) total += std::exp(-static_cast<double>(i * i) / twoVariance);
    float* taps = spec->Taps();
    for (int64_t i = -r; i <= r; ++i)
        taps[i + r] = static_cast<float>(std::exp(-static_cast<double>(i * i) / twoVariance) / total);
    return ippStsNoErr;
}

IppStatus ippiFilterGaussianBorder_32f_C1R(const Ipp32f* pSrc, int srcStep, Ipp32f* pDst, int dstStep,
                                           IppiSize roiSize, Ipp32f borderValue, IppFilterGaussianSpec* pSpec,
                                           Ipp8u* pBuffer) {
    if (pSrc == nullptr || pDst == nullptr || pSpec == nullptr || pBuffer == nullptr) return ippStsNullPtrErr;
    if (srcStep < 1 || dstStep < 1) return ippStsStepErr;
    if (roiSize.width < 1 || roiSize.height < 1 || roiSize.width > pSpec->width || roiSize.height > pSpec->height)
        return ippStsSizeErr;
    GaussPass(pSrc, srcStep, pDst, dstStep, roiSize, borderValue, *pSpec, pBuffer).Run();
    return ippStsNoErr;
}
