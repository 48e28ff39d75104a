// Per-sample members: one IPP call per plane over the image's own region.
#include <limits>

#include "CommonPart.h"
#include "ZoImage.h"

namespace {

// op(source plane, its step, target plane, its step, region) for every plane
// of the target, the count read again before every plane, as every member
// does. Images of different shapes meet on their common part.
template <class SourceForm>
void FromSource(ZoImage& target, ZoImage const& source, SourceForm op) {
    const auto redo = [op](ZoImage& t, ZoImage const& s) { FromSource(t, s, op); };
    if (OnCommonPart(target, source, SourceReach::SourceRegion, redo)) return;
    const IppiSize region = {target.width, target.height};
    for (int i = 0; i < target.nPlanes; ++i)
        op(source.pPlanes[i], source.pSteps[i], target.pPlanes[i], target.pSteps[i], region);
}

typedef IppStatus (*InPlaceForm)(Ipp32f*, int, IppiSize);

void InPlace(ZoImage& target, InPlaceForm op) {
    for (int i = 0; i < target.nPlanes; ++i)
        op(target.pPlanes[i], target.pSteps[i], {target.width, target.height});
}

// The first plane's extreme; NaN for an image without samples.
typedef IppStatus (*ExtremeForm)(const Ipp32f*, int, IppiSize, Ipp32f*);

float Extreme(ZoImage const& image, ExtremeForm op) {
    if (image.nPlanes < 1 || image.width < 1 || image.height < 1) return std::numeric_limits<float>::quiet_NaN();
    float value = 0.0f;
    op(image.pPlanes[0], image.pSteps[0], {image.width, image.height}, &value);
    return value;
}

}  // namespace

void ZoImage::Sqrt(ZoImage const& source) {
    AllocateIfEmpty(source);
    FromSource(*this, source, ippiSqrt_32f_C1R);
}

// An empty image is its own empty source: it stays without planes.
void ZoImage::Sqrt() { Sqrt(*this); }

void ZoImage::Exp() { InPlace(*this, ippiExp_32f_C1IR); }

void ZoImage::Log(ZoImage const& source) {
    AllocateIfEmpty(source);
    FromSource(*this, source, ippiLn_32f_C1R);
}

void ZoImage::Log() { InPlace(*this, ippiLn_32f_C1IR); }

void ZoImage::Abs(ZoImage const& source) {
    AllocateIfEmpty(source);
    FromSource(*this, source, ippiAbs_32f_C1R);
}

void ZoImage::Abs() { InPlace(*this, ippiAbs_32f_C1IR); }

void ZoImage::Threshold(ZoImage const& source, float tLT, float vLT, float tGT, float vGT) {
    AllocateIfEmpty(source);
    FromSource(*this, source, [=](const Ipp32f* s, int ss, Ipp32f* d, int ds, IppiSize region) {
        return ippiThreshold_LTValGTVal_32f_C1R(s, ss, d, ds, region, tLT, vLT, tGT, vGT);
    });
}

void ZoImage::Threshold(float tLT, float vLT, float tGT, float vGT) {
    for (int i = 0; i < nPlanes; ++i)
        ippiThreshold_LTValGTVal_32f_C1IR(pPlanes[i], pSteps[i], {width, height}, tLT, vLT, tGT,
                                          vGT);
}

void ZoImage::Threshold_I(float upper) { Threshold(0.0f, 0.0f, upper, upper); }

void ZoImage::Threshold_LT(ZoImage const& source, float t) {
    AllocateIfEmpty(source);
    FromSource(*this, source, [t](const Ipp32f* s, int ss, Ipp32f* d, int ds, IppiSize region) {
        return ippiThreshold_LT_32f_C1R(s, ss, d, ds, region, t);
    });
}

void ZoImage::Threshold_GT(ZoImage const& source, float t) {
    AllocateIfEmpty(source);
    FromSource(*this, source, [t](const Ipp32f* s, int ss, Ipp32f* d, int ds, IppiSize region) {
        return ippiThreshold_GT_32f_C1R(s, ss, d, ds, region, t);
    });
}

float ZoImage::Min() { return Extreme(*this, ippiMin_32f_C1R); }

float ZoImage::Max() { return Extreme(*this, ippiMax_32f_C1R); }

void ZoImage::Stretch_Range(float lo, float hi) {
    for (int i = 0; i < nPlanes; ++i) ippiSubC_32f_C1IR(lo, pPlanes[i], pSteps[i], {width, height});
    // A zero range is refused by the division, which leaves every plane at x - lo.
    const float range = hi - lo;
    for (int i = 0; i < nPlanes; ++i)
        ippiDivC_32f_C1IR(range, pPlanes[i], pSteps[i], {width, height});
}

void ZoImage::Stretch_Range() {
    // Both ends come from plane 0 before anything changes; every plane is
    // stretched by that one range. An image without samples has no range
    // (NaN) and nothing for the passes to visit.
    const float lo = Min();
    const float hi = Max();
    Stretch_Range(lo, hi);
}
