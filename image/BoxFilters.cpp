// Box (moving-average) filters: the replicated-border box mean, the box mean
// with a choice of border kind, and the Gaussian approximated by a cascade of
// box means.
#include <climits>
#include <cmath>
#include <cstdint>

#include "CommonPart.h"
#include "ZoImage.h"

namespace {

IppiSize Region(ZoImage const& image) { return {image.width, image.height}; }

// The box filter's working buffer for one call, released on every path.
class BoxBuffer {
public:
    BoxBuffer(IppiSize region, IppiSize mask) {
        int size = 0;
        if (ippiFilterBoxBorderGetBufferSize(region, mask, ipp32f, 1, &size) == ippStsNoErr)
            bytes_ = ippsMalloc_8u(size);
        if (bytes_ == nullptr) throw NO_MEMORY_ERROR();
    }
    ~BoxBuffer() { ippsFree(bytes_); }
    BoxBuffer(BoxBuffer const&) = delete;
    BoxBuffer& operator=(BoxBuffer const&) = delete;
    Ipp8u* get() const { return bytes_; }

private:
    Ipp8u* bytes_ = nullptr;
};

// A radius whose mask side 2r + 1 is an int; anything else has no mask.
bool HasMask(int radius) { return radius >= 0 && radius <= (INT_MAX - 1) / 2; }

// Every plane of the source, box-filtered into the same plane of the target.
// A region without samples is left alone. A mask whose buffer cannot be
// obtained is reported as NO_MEMORY_ERROR by the buffer.
void FilterPlanes(ZoImage& target, ZoImage const& source, int radius, IppiBorderType border, float value) {
    const IppiSize region = Region(target);
    if (region.width < 1 || region.height < 1) return;
    const IppiSize mask{2 * radius + 1, 2 * radius + 1};
    BoxBuffer buffer(region, mask);
    for (int i = 0; i < source.nPlanes; ++i)
        ippiFilterBoxBorder_32f_C1R(source.pPlanes[i], source.pSteps[i], target.pPlanes[i], target.pSteps[i], region,
                                    mask, border, &value, buffer.get());
}

bool ToIppBorder(ZoImage::ZoBorderType kind, IppiBorderType& border) {
    switch (kind) {
        case ZoImage::BorderConst: border = ippBorderConst; return true;
        case ZoImage::BorderInMem: border = ippBorderInMem; return true;
        case ZoImage::BorderRepl: border = ippBorderRepl; return true;
        case ZoImage::BorderMirror: border = ippBorderMirror; return true;
    }
    return false;
}

// Widths of the box cascade that approximates a Gaussian of standard
// deviation sigma with n passes: m passes of the lower odd width wl, then
// n - m of wl + 2. False when sigma gives no width an int can hold.
struct BoxCascade {
    int lowerRadius, upperRadius, lowerPasses;
};

bool PlanCascade(float sigma, int passes, BoxCascade& plan) {
    const float area = (sigma * sigma) * 12.0f;
    const float width = std::floor(std::sqrt(area / static_cast<float>(passes) + 1.0f));
    if (!(width < static_cast<float>(1 << 30))) return false;  // also NaN and infinity
    std::int64_t wl = static_cast<std::int64_t>(width);
    if (wl % 2 == 0) wl -= 1;

    // The products are 64-bit so that large widths cannot overflow; they agree
    // with 32-bit products wherever those are defined.
    const std::int64_t n = passes;
    const float numerator = ((area - static_cast<float>(3 * n)) - static_cast<float>(n * wl * wl)) -
                            static_cast<float>(4 * n * wl);
    const double lower = static_cast<double>(numerator) / (-4.0 * static_cast<double>(wl) - 4.0);
    double rounded = lower >= 0.0 ? lower + 0.5 : lower - 0.5;
    rounded = std::fmin(std::fmax(rounded, 0.0), static_cast<double>(passes));  // 0 <= m <= n
    plan.lowerPasses = static_cast<int>(rounded);
    plan.lowerRadius = static_cast<int>(std::floor(static_cast<double>(wl) * 0.5));
    plan.upperRadius = static_cast<int>(std::floor(static_cast<double>(wl + 2) * 0.5));
    return true;
}

}  // namespace

void ZoImage::Box_Blur(ZoImage const& source, int radius) {
    if (!HasMask(radius)) return;
    const auto redo = [=](ZoImage& t, ZoImage const& s) { t.Box_Blur(s, radius); };
    if (OnCommonPart(*this, source, SourceReach::WholeSource, redo)) return;
    AllocateIfEmpty(source);
    FilterPlanes(*this, source, radius, ippBorderRepl, 0.0f);
}

void ZoImage::ApplyBoxFilter(ZoImage const& source, int radius, ZoBorderType border, float borderValue, bool divide) {
    IppiBorderType ippBorder;
    if (!ToIppBorder(border, ippBorder) || !HasMask(radius)) return;
    const auto redo = [=](ZoImage& t, ZoImage const& s) { t.ApplyBoxFilter(s, radius, border, borderValue, divide); };
    // A border in memory is the radius of samples around the source, which
    // the filter reads as it reads the source.
    const int beyond = border == BorderInMem ? radius : 0;
    if (OnCommonPart(*this, source, SourceReach::WholeSource, redo, 0, beyond)) return;
    AllocateIfEmpty(source);
    FilterPlanes(*this, source, radius, ippBorder, borderValue);
    if (divide) {
        const std::int64_t side = 2 * static_cast<std::int64_t>(radius) + 1;
        *this /= static_cast<float>(side * side);
    }
}

void ZoImage::Gaussian_Box_Blur(ZoImage const& source, float sigma, int passes) {
    BoxCascade plan;
    if (passes < 1 || !PlanCascade(sigma, passes, plan)) return;
    // The later passes filter the target in place: all of it must be the
    // first pass's result.
    const auto redo = [=](ZoImage& t, ZoImage const& s) { t.Gaussian_Box_Blur(s, sigma, passes); };
    if (OnCommonPart(*this, source, SourceReach::WholeSource, redo)) return;
    AllocateIfEmpty(source);
    for (int pass = 1; pass <= passes; ++pass) {
        const int radius = pass <= plan.lowerPasses ? plan.lowerRadius : plan.upperRadius;
        Box_Blur(pass == 1 ? source : *this, radius);
    }
}
