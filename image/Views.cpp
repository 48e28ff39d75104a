#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>

#include "CommonPart.h"
#include "ZoImage.h"

namespace {

// Sample (x, y) of a plane, the offset computed in 64 bits.
float* SampleAt(float* plane, int step, std::ptrdiff_t y, std::ptrdiff_t x) {
    return (float*)((char*)plane + y * step) + x;
}

ZoImage PlaneOf(ZoImage const& image, int i) {
    ZoImage view;
    view.ownership = ZoImage::PlaneView;
    view.width = image.width;
    view.height = image.height;
    // An index outside the planes gives a view of nothing rather than entries
    // past the arrays.
    if (i >= 0 && i < image.nPlanes) {
        view.nPlanes = 1;
        view.pPlanes = image.pPlanes + i;
        view.pSteps = image.pSteps + i;
    }
    return view;
}

// A view with its own pointer array over the first `count` entries of the
// image's step array; plane i starts at firstSample(i).
template <class FirstSample>
ZoImage WindowOf(ZoImage const& image, int kind, int count, int width, int height, FirstSample firstSample) {
    count = std::max(0, std::min(count, image.nPlanes));
    std::unique_ptr<float*[]> planes(new float*[count]());
    for (int i = 0; i < count; ++i) planes[i] = firstSample(i);
    ZoImage view;
    view.ownership = kind;
    view.nPlanes = count;
    view.pPlanes = planes.release();
    view.pSteps = image.pSteps;
    view.width = width;
    view.height = height;
    return view;
}

ZoImage SectionOf(ZoImage const& image, int a, int b) {
    return WindowOf(image, ZoImage::BlockView, image.nPlanes, image.width - 2 * a, image.height - 2 * b,
                    [&](int i) { return SampleAt(image.pPlanes[i], image.pSteps[i], b, a); });
}

// Each plane's rows are reached through its own step: the planes of one
// image need not share one (a wrapper of a caller's buffer that Expend grew).
ZoImage RegionOf(ZoImage const& image, int x, int y, int w, int h) {
    // Within the contract the region lies inside the image; cutting it to the
    // image keeps a view from reaching past the planes otherwise.
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = (int)std::min<long long>((long long)x + w, image.width);
    const int y1 = (int)std::min<long long>((long long)y + h, image.height);
    return WindowOf(image, ZoImage::RoiView, image.nPlanes, std::max(x1 - x0, 0), std::max(y1 - y0, 0),
                    [&](int i) { return SampleAt(image.pPlanes[i], image.pSteps[i], y0, x0); });
}

}  // namespace

ZoImage CornerView(ZoImage const& image, int planes, IppiSize region) {
    return WindowOf(image, ZoImage::BlockView, planes, region.width, region.height,
                    [&](int i) { return image.pPlanes[i]; });
}

ZoImage ZoImage::Plane(int i) { return PlaneOf(*this, i); }
ZoImage ZoImage::Plane(int i) const { return PlaneOf(*this, i); }

ZoImage ZoImage::Sub_Section(int a, int b) { return SectionOf(*this, a, b); }
ZoImage ZoImage::Sub_Section(int a, int b) const { return SectionOf(*this, a, b); }
ZoImage ZoImage::Sub_Section(int d) { return SectionOf(*this, d, d); }
ZoImage ZoImage::Sub_Section(int d) const { return SectionOf(*this, d, d); }

ZoImage ZoImage::ROI(int x, int y, int w, int h) { return RegionOf(*this, x, y, w, h); }
ZoImage ZoImage::ROI(int x, int y, int w, int h) const { return RegionOf(*this, x, y, w, h); }

// Band k of c bands of size.height rows, consecutive bands sharing `overlap`
// rows; the last band runs to the source's last row. A band is the part of
// those rows that lies inside the source, whatever the arguments: an overlap
// beyond the band height would otherwise start bands above the first row.
// The arithmetic is 64-bit, where no product or sum of the arguments can
// overflow. Each plane advances by whole rows of its own step.
void ZoImage::Block(ZoImage const& source, IppiSize size, int index, int count, int overlap) {
    const std::int64_t sourceRows = std::max(source.height, 0);
    const std::int64_t advance = static_cast<std::int64_t>(size.height) - overlap;
    const std::int64_t first = advance * index;
    const bool last = index == static_cast<std::int64_t>(count) - 1;
    const std::int64_t end = last ? sourceRows : first + size.height;
    const std::ptrdiff_t firstRow = static_cast<std::ptrdiff_t>(std::clamp<std::int64_t>(first, 0, sourceRows));
    const std::ptrdiff_t endRow = static_cast<std::ptrdiff_t>(std::clamp<std::int64_t>(end, firstRow, sourceRows));
    const int columns = std::max(0, std::min(size.width, source.width));
    ZoImage band = WindowOf(source, BlockView, source.nPlanes, columns, static_cast<int>(endRow - firstRow),
                            [&](int i) { return SampleAt(source.pPlanes[i], source.pSteps[i], firstRow, 0); });
    // This image is expected to hold nothing; release whatever it owns anyway.
    std::swap(nPlanes, band.nPlanes);
    std::swap(pPlanes, band.pPlanes);
    std::swap(pSteps, band.pSteps);
    std::swap(width, band.width);
    std::swap(height, band.height);
    std::swap(ownership, band.ownership);
    std::swap(firstAddedPlane_, band.firstAddedPlane_);
    std::swap(ownsArrays_, band.ownsArrays_);
}

// ---- padding, transposition, single samples -------------------------------------

void ZoImage::Pad(ZoImage const& source, int border) {
    // Padding moves every sample by the border: a source in this image's own
    // memory, even at its first sample, would have samples overwritten before
    // they are read.
    const auto redo = [border](ZoImage& t, ZoImage const& s) { t.Pad(s, border); };
    if (OnSeparateSource(*this, source, redo, kNeverInPlace)) return;
    const int planes = CommonPlanes(*this, source);
    for (int i = 0; i < planes; ++i)
        ippiCopyReplicateBorder_32f_C1R(source.pPlanes[i], source.pSteps[i], {source.width, source.height},
                                        pPlanes[i], pSteps[i], {width, height}, border, border);
}

void ZoImage::Pad(int border) {
    ZoImage inner = Sub_Section(border);
    for (int i = 0; i < nPlanes; ++i)
        ippiCopyReplicateBorder_32f_C1IR(inner.pPlanes[i], pSteps[i], {inner.width, inner.height}, {width, height},
                                         border, border);
}

void ZoImage::Transpose(ZoImage const& source) {
    AllocateIfEmpty(source.nPlanes, source.height, source.width);
    // Transposing into the source's own memory (a square image into itself)
    // would read samples already moved.
    if (OnSeparateSource(*this, source, [](ZoImage& t, ZoImage const& s) { t.Transpose(s); }, kNeverInPlace)) return;
    const int planes = CommonPlanes(*this, source);
    // The region is the source's; within the contract this image covers its
    // transpose, and the bounds keep a smaller target from being written past.
    const IppiSize roi = CommonRegion(IppiSize{height, width}, source);
    for (int i = 0; i < planes; ++i)
        ippiTranspose_32f_C1R(source.pPlanes[i], source.pSteps[i], pPlanes[i], pSteps[i], roi);
}

float ZoImage::At(int plane, int x, int y) {
    if (plane < 0 || plane >= nPlanes || x < 0 || x >= width || y < 0 || y >= height)
        return std::numeric_limits<float>::quiet_NaN();
    return *SampleAt(pPlanes[plane], pSteps[plane], y, x);
}
