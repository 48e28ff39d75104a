// The Gaussian blur with replicated borders, and the two operations built on
// it: the high-pass filter and the unsharp mask. These are the operations
// that throw a failing IPP status, as the IppStatus value itself.
#include <climits>
#include <cmath>

#include "CommonPart.h"
#include "ZoImage.h"

namespace {

IppiSize Region(ZoImage const& image) { return {image.width, image.height}; }

void ThrowOnFailure(IppStatus status) {
    if (status != ippStsNoErr) throw status;
}

// 2 * ceil(k * sigma) + 1, with the product in float. A sigma that gives no
// finite extent, or an extent whose size an int cannot hold, is refused as
// IPP would refuse the kernel.
int KernelSize(int extent, float sigma) {
    const float radius = std::ceil(static_cast<float>(extent) * sigma);
    if (std::isnan(radius) || std::isinf(radius)) throw ippStsBadArgErr;
    const float limit = static_cast<float>(1 << 29);
    if (radius > limit || radius < -limit) throw ippStsMaskSizeErr;
    return 2 * static_cast<int>(radius) + 1;
}

// IPP's Gaussian specification and working buffer for one region, kernel
// and sigma; both released on every path out of the filtering.
class GaussianFilter {
public:
    GaussianFilter(IppiSize region, int kernelSize, float sigma) {
        // A negative size reaches IPP as a huge unsigned one, which it refuses.
        const Ipp32u size = static_cast<Ipp32u>(kernelSize);
        int specBytes = 0, bufferBytes = 0;
        ThrowOnFailure(ippiFilterGaussianGetBufferSize(region, size, ipp32f, 1, &specBytes, &bufferBytes));
        spec_ = static_cast<IppFilterGaussianSpec*>(ippMalloc(specBytes));
        buffer_ = static_cast<Ipp8u*>(ippMalloc(bufferBytes));
        if (spec_ == nullptr || buffer_ == nullptr) {
            Release();
            throw NO_MEMORY_ERROR();
        }
        const IppStatus status = ippiFilterGaussianInit(region, size, sigma, ippBorderRepl, ipp32f, 1, spec_, buffer_);
        if (status != ippStsNoErr) {
            Release();
            throw status;
        }
    }
    ~GaussianFilter() { Release(); }
    GaussianFilter(GaussianFilter const&) = delete;
    GaussianFilter& operator=(GaussianFilter const&) = delete;

    // Every plane of the target from the same plane of the source; throws the
    // status of the first plane that fails, the planes before it filtered.
    void Apply(ZoImage& target, ZoImage const& source) const {
        const IppiSize region = Region(target);
        for (int i = 0; i < target.nPlanes; ++i)
            ThrowOnFailure(ippiFilterGaussianBorder_32f_C1R(source.pPlanes[i], source.pSteps[i], target.pPlanes[i],
                                                            target.pSteps[i], region, 0.0f, spec_, buffer_));
    }

private:
    void Release() {
        ippFree(spec_);
        ippFree(buffer_);
        spec_ = nullptr;
        buffer_ = nullptr;
    }

    IppFilterGaussianSpec* spec_ = nullptr;
    Ipp8u* buffer_ = nullptr;
};

// A region without samples has nothing to blur; IPP would refuse it as a
// failing status.
void Blur(ZoImage& target, ZoImage const& source, float sigma, int extent) {
    if (target.width < 1 || target.height < 1) return;
    const int kernelSize = KernelSize(extent, sigma);
    GaussianFilter(Region(target), kernelSize, sigma).Apply(target, source);
}

}  // namespace

void ZoImage::Gauss_Blur(ZoImage const& source, float sigma, int extent) {
    const auto redo = [=](ZoImage& t, ZoImage const& s) { t.Gauss_Blur(s, sigma, extent); };
    if (OnCommonPart(*this, source, SourceReach::WholeSource, redo)) return;
    AllocateIfEmpty(source);
    Blur(*this, source, sigma, extent);
}

void ZoImage::HighPassFilter(ZoImage const& source, float sigma) {
    const auto redo = [=](ZoImage& t, ZoImage const& s) { t.HighPassFilter(s, sigma); };
    if (OnCommonPart(*this, source, SourceReach::WholeSource, redo)) return;
    AllocateIfEmpty(source);
    // Half the source is taken before the blur writes the target, so that the
    // source may be the target itself.
    ZoImage halfSource;
    halfSource = source * 0.5f;
    Blur(*this, source, sigma, 3);
    *this *= -1.0f;
    *this += 1.0f;
    *this *= 0.5f;
    *this += halfSource;
}

void ZoImage::UsmPS(ZoImage const& source, float amount, float sigma, float threshold) {
    const auto redo = [=](ZoImage& t, ZoImage const& s) { t.UsmPS(s, amount, sigma, threshold); };
    if (OnCommonPart(*this, source, SourceReach::WholeSource, redo)) return;
    AllocateIfEmpty(source);
    const float a = amount / 100.0f;

    ZoImage blur;
    blur.Gauss_Blur(source, sigma, 5);

    ZoImage positive;
    positive = source - blur;
    positive.Threshold_I(1.0f);

    // negative = 1 - clamp((1 - blur) + source): the blur turned into the
    // clamped negative difference.
    ZoImage& negative = blur;
    negative *= -1.0f;
    negative += 1.0f;
    negative += source;
    negative.Threshold_I(1.0f);
    negative *= -1.0f;
    negative += 1.0f;

    // 0 below the threshold, 1 above, the difference itself where equal; one
    // mask for all planes, 1 only where every plane passed.
    ZoImage mask;
    mask.Threshold(positive, threshold, 0.0f, threshold, 1.0f);
    ZoImage first = mask.Plane(0);
    for (int i = 1; i < source.nPlanes; ++i) first *= mask.Plane(i);
    for (int i = 1; i < source.nPlanes; ++i) {
        ZoImage plane = mask.Plane(i);
        plane = first;
    }
    mask.Gauss_Blur(mask, sigma, 5);

    positive -= negative;
    positive *= a;

    // (1 - mask) * source is formed before the target is written, in the
    // negative difference's planes, which are free by now; so the source may
    // be the target itself.
    ZoImage& keep = negative;
    keep = mask * -1.0f;
    keep += 1.0f;
    keep *= source;

    *this = source + positive;
    Threshold_I(1.0f);
    *this *= mask;
    *this += keep;
}
