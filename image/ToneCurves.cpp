// S-shaped tone curves: the logistic curve rescaled to [0, 1], and the
// sigmoidal contrast curve around middle grey with its exact inverse.
#include <cmath>

#include "CommonPart.h"
#include "ToneCurveBounds.h"
#include "ZoImage.h"

namespace tone_curve {

float LogisticBoundDouble(float p, float offset) {
    return static_cast<float>(1.0 / (1.0 + std::exp(static_cast<double>(p))) + static_cast<double>(offset));
}

float LogisticBoundSingle(float p, float offset) { return 1.0f / (1.0f + std::exp(p)) + offset; }

}  // namespace tone_curve

namespace {

using tone_curve::kEndOffset;
using tone_curve::ToneCurveBound;

IppiSize Region(ZoImage const& image) { return {image.width, image.height}; }

// One pass: f(plane, step) for every plane of the image, the count read
// again after each plane.
template <typename F>
void EachPlane(ZoImage& image, F f) {
    for (int i = 0; i < image.nPlanes; ++i) f(i, image.pPlanes[i], image.pSteps[i]);
}

// Reciprocal of every sample, row by row: a view's rows need not be whole
// rows of its plane memory, so nothing between a row's end and the next row
// may be touched.
void Reciprocal(ZoImage& image) {
    const IppiSize region = Region(image);
    EachPlane(image, [&](int, float* plane, int step) {
        for (int y = 0; y < region.height; ++y) {
            float* row = reinterpret_cast<float*>(reinterpret_cast<char*>(plane) + static_cast<std::ptrdiff_t>(y) * step);
            ippsDivCRev_32f_I(1.0f, row, region.width);
        }
    });
}

}  // namespace

void ZoImage::SigmoidalCurve(ZoImage const& source, float gain, float midpoint) {
    const auto redo = [=](ZoImage& t, ZoImage const& s) { t.SigmoidalCurve(s, gain, midpoint); };
    if (OnCommonPart(*this, source, SourceReach::SourceRegion, redo)) return;
    AllocateIfEmpty(source);
    const IppiSize region = Region(*this);
    const float negGain = -gain;
    EachPlane(*this, [&](int i, float* plane, int step) {
        ippiSubC_32f_C1R(source.pPlanes[i], source.pSteps[i], midpoint, plane, step, region);
    });
    EachPlane(*this, [&](int, float* plane, int step) { ippiMulC_32f_C1IR(negGain, plane, step, region); });
    EachPlane(*this, [&](int, float* plane, int step) { ippiExp_32f_C1IR(plane, step, region); });
    EachPlane(*this, [&](int, float* plane, int step) { ippiAddC_32f_C1IR(1.0f, plane, step, region); });
    Reciprocal(*this);

    // s(0) moved down and s(1) moved up, so that 0 and 1 land just inside.
    const float lo = ToneCurveBound(gain * midpoint, -kEndOffset);
    EachPlane(*this, [&](int, float* plane, int step) { ippiSubC_32f_C1IR(lo, plane, step, region); });
    const float oneMinusMidpoint = 1.0f - midpoint;
    const float hi = ToneCurveBound(negGain * oneMinusMidpoint, kEndOffset);
    const float span = hi - lo;
    EachPlane(*this, [&](int, float* plane, int step) { ippiDivC_32f_C1IR(span, plane, step, region); });
    EachPlane(*this, [&](int, float* plane, int step) {
        ippiThreshold_LTValGTVal_32f_C1IR(plane, step, region, 0.0f, 0.0f, 1.0f, 1.0f);
    });
}

void ZoImage::SigmoidalCurve(float gain, float midpoint) { SigmoidalCurve(*this, gain, midpoint); }

void ZoImage::Sigmoidal_Contrast(ZoImage const& source, float strength) {
    const auto redo = [=](ZoImage& t, ZoImage const& s) { t.Sigmoidal_Contrast(s, strength); };
    if (OnCommonPart(*this, source, SourceReach::SourceRegion, redo)) return;
    const float a = std::fabs(strength);
    if (a <= 0.5f) {
        *this = source;
        return;
    }
    const float hi = ToneCurveBound(-(0.5f * a), 0.0f);
    const float lo = ToneCurveBound((-a) * (-0.5f), 0.0f);
    const float span = hi - lo;

    if (strength > 0.0f) {
        AllocateIfEmpty(source);
        const IppiSize region = Region(*this);
        const float negA = -a;
        EachPlane(*this, [&](int i, float* plane, int step) {
            ippiSubC_32f_C1R(source.pPlanes[i], source.pSteps[i], 0.5f, plane, step, region);
        });
        EachPlane(*this, [&](int, float* plane, int step) { ippiMulC_32f_C1IR(negA, plane, step, region); });
        EachPlane(*this, [&](int, float* plane, int step) { ippiExp_32f_C1IR(plane, step, region); });
        EachPlane(*this, [&](int, float* plane, int step) { ippiAddC_32f_C1IR(1.0f, plane, step, region); });
        // 1 / (1 + e^u) formed as e^(-ln(1 + e^u)).
        EachPlane(*this, [&](int, float* plane, int step) { ippiLn_32f_C1IR(plane, step, region); });
        EachPlane(*this, [&](int, float* plane, int step) { ippiMulC_32f_C1IR(-1.0f, plane, step, region); });
        EachPlane(*this, [&](int, float* plane, int step) { ippiExp_32f_C1IR(plane, step, region); });
        EachPlane(*this, [&](int, float* plane, int step) { ippiSubC_32f_C1IR(lo, plane, step, region); });
        EachPlane(*this, [&](int, float* plane, int step) { ippiDivC_32f_C1IR(span, plane, step, region); });
        return;
    }

    // The inverse curve, y = 0.5 + ln(t / (1 - t)) / a with t = lo + x * span.
    // t is kept apart from the target, which may be the source itself.
    ZoImage t(source.width, source.height, source.nPlanes);
    const IppiSize tRegion = Region(t);
    EachPlane(t, [&](int i, float* plane, int step) {
        ippiMulC_32f_C1R(source.pPlanes[i], source.pSteps[i], span, plane, step, tRegion);
    });
    EachPlane(t, [&](int, float* plane, int step) { ippiAddC_32f_C1IR(lo, plane, step, tRegion); });

    AllocateIfEmpty(t);
    const IppiSize region = Region(*this);
    const float invA = 1.0f / a;
    EachPlane(*this, [&](int i, float* plane, int step) {
        ippiMulC_32f_C1R(t.pPlanes[i], t.pSteps[i], -1.0f, plane, step, region);
    });
    EachPlane(*this, [&](int, float* plane, int step) { ippiAddC_32f_C1IR(1.0f, plane, step, region); });
    EachPlane(*this, [&](int i, float* plane, int step) {
        ippiDiv_32f_C1R(plane, step, t.pPlanes[i], t.pSteps[i], plane, step, region);
    });
    EachPlane(*this, [&](int, float* plane, int step) { ippiLn_32f_C1IR(plane, step, region); });
    EachPlane(*this, [&](int, float* plane, int step) { ippiMulC_32f_C1IR(invA, plane, step, region); });
    EachPlane(*this, [&](int, float* plane, int step) { ippiAddC_32f_C1IR(0.5f, plane, step, region); });
}

void ZoImage::Sigmoidal_Contrast(float strength) { Sigmoidal_Contrast(*this, strength); }
