// The colour twist: planes 0 to 2 of the target become an affine combination
// of planes 0 to 2 of the source, pixel by pixel.
#include <cstddef>

#include "CommonPart.h"
#include "ZoImage.h"

namespace {

// Three planes, each with its own row step.
struct Planes3 {
    float* plane[3];
    int step[3];

    bool OneStep() const { return step[1] == step[0] && step[2] == step[0]; }
    float* Row(int c, int y) const {
        return reinterpret_cast<float*>(reinterpret_cast<char*>(plane[c]) + static_cast<std::ptrdiff_t>(y) * step[c]);
    }
};

Planes3 FirstThree(ZoImage const& image) {
    Planes3 p;
    for (int c = 0; c < 3; ++c) {
        p.plane[c] = image.pPlanes[c];
        p.step[c] = image.pSteps[c];
    }
    return p;
}

// IPP's twist takes one row step for its three source planes and one for its
// three destination planes. Planes of one step are twisted in one call;
// planes of different steps (a wrapper of a caller's buffer that Expend grew)
// row by row, each row found through its own plane's step.
void Twist(Planes3 const& source, Planes3 const& destination, IppiSize size, float const (&matrix)[3][4]) {
    if (source.OneStep() && destination.OneStep()) {
        ippiColorTwist_32f_P3R(source.plane, source.step[0], destination.plane, destination.step[0], size, matrix);
        return;
    }
    const IppiSize row = {size.width, 1};
    for (int y = 0; y < size.height; ++y) {
        const float* from[3] = {source.Row(0, y), source.Row(1, y), source.Row(2, y)};
        float* to[3] = {destination.Row(0, y), destination.Row(1, y), destination.Row(2, y)};
        ippiColorTwist_32f_P3R(from, source.step[0], to, destination.step[0], row, matrix);
    }
}

}  // namespace

// The twist needs three source planes: a source with fewer gives nothing to
// twist, and the target is left as it is. Target and source meet on the
// region both cover.
void ZoImage::Color_Twist(ZoImage const& source, float const (&matrix)[3][4]) {
    if (source.nPlanes < 3) return;
    const auto redo = [&matrix](ZoImage& t, ZoImage const& s) { t.Color_Twist(s, matrix); };
    if (OnSeparateSource(*this, source, redo)) return;
    AllocateIfEmpty(source);
    const IppiSize region = CommonRegion(*this, source);
    if (nPlanes >= source.nPlanes) {
        Twist(FirstThree(source), FirstThree(*this), region, matrix);
        return;
    }
    if (ownership == OwnsPlanes) {
        // Grow to the source's count, keeping the planes the target has. The
        // new arrays and planes are all made before the old arrays are
        // released, so a failure leaves the target as it was and leaks nothing.
        Expend(source);
        Twist(FirstThree(source), FirstThree(*this), region, matrix);
        return;
    }
    // A view or a wrapper may neither have its arrays replaced (they are, in
    // part, another image's) nor take planes it would never release. Its own
    // planes receive their share of the twist; the share of the planes it
    // lacks goes to scratch planes, then dropped.
    if (nPlanes >= 3) {
        Twist(FirstThree(source), FirstThree(*this), region, matrix);
        return;
    }
    ZoImage scratch(region.width, region.height, 3 - nPlanes);
    Planes3 destination;
    for (int c = 0; c < 3; ++c) {
        const bool own = c < nPlanes;
        destination.plane[c] = own ? pPlanes[c] : scratch.pPlanes[c - nPlanes];
        destination.step[c] = own ? pSteps[c] : scratch.pSteps[c - nPlanes];
    }
    Twist(FirstThree(source), destination, region, matrix);
}

// An image with fewer than three planes has nothing to twist.
void ZoImage::Color_Twist(float const (&matrix)[3][4]) { Color_Twist(*this, matrix); }
