// Separable convolution of every plane with one symmetric kernel, first along
// rows, then along columns.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "CommonPart.h"
#include "Kernel.h"
#include "ZoImage.h"

namespace {

float* RowAt(float* plane, int step, int y) {
    return reinterpret_cast<float*>(reinterpret_cast<char*>(plane) +
                                    static_cast<std::ptrdiff_t>(y) * step);
}

}  // namespace

void ZoImage::Filter(ZoImage const& source, Kernel const& kernel, int pad) {
    // The frame of `pad` samples is the source's own: a target within the
    // frame's inside reads true samples there.
    const auto redo = [&](ZoImage& t, ZoImage const& s) { t.Filter(s, kernel, pad); };
    // With a frame narrower than the kernel the rows are read that much
    // beyond the source.
    const int beyond = static_cast<int>(std::clamp<std::int64_t>(static_cast<std::int64_t>(kernel.radius) - pad, 0, INT_MAX));
    if (OnCommonPart(*this, source, SourceReach::SourceRegion, redo, pad, beyond)) return;
    AllocateIfEmpty(source.nPlanes, source.width - 2 * pad, source.height - 2 * pad);
    // Nothing to filter: no working plane to make, and no row of the source,
    // or of the frame around it, is read.
    if (nPlanes == 0 || width < 1 || height < 1) return;
    const int r = kernel.radius;
    // The window starts r samples before the interior in both directions, so
    // that every output reads true border samples (or, when pad < r, memory
    // the caller vouches for).
    const ZoImage window = source.Sub_Section(pad - r);
    ZoImage rowPass(width, height + 2 * r, 1);
    float* const rows = rowPass.pPlanes[0];
    const int rowsStep = rowPass.pSteps[0];
    for (int j = 0; j < nPlanes; ++j) {
        ippiFilterRow_32f_C1R(window.pPlanes[j] + r, window.pSteps[j], rows, rowsStep,
                              {width, height + 2 * r}, kernel.pTaps, kernel.size, r);
        ippiFilterColumn_32f_C1R(RowAt(rows, rowsStep, r), rowsStep, pPlanes[j], pSteps[j],
                                 {width, height}, kernel.pTaps, kernel.size, r);
    }
}

void ZoImage::Filter_With_Pad(ZoImage const& source, Kernel const& kernel) {
    const auto redo = [&](ZoImage& t, ZoImage const& s) { t.Filter_With_Pad(s, kernel); };
    if (OnCommonPart(*this, source, SourceReach::WholeSource, redo)) return;
    AllocateIfEmpty(source);
    if (nPlanes == 0) return;
    const int r = kernel.radius;
    // One padded plane serves every plane in turn; each source plane is copied
    // into it before the destination plane is written, so the source may be
    // the destination itself.
    ZoImage padded(width + 2 * r, height + 2 * r, 1);
    for (int i = 0; i < nPlanes; ++i) {
        padded.Pad(source.Plane(i), r);
        ZoImage destination = Plane(i);
        destination.Filter(padded.Sub_Section(r), kernel, 0);
    }
}
