// The colour twist: planes 0 to 2 of the target become an affine combination
// of planes 0 to 2 of the source, pixel by pixel.
#include "CommonPart.h"
#include "ZoImage.h"

namespace {

void Twist(ZoImage const& source, float* const* destination, int destinationStep, IppiSize size,
           float const (&matrix)[3][4]) {
    ippiColorTwist_32f_P3R(source.pPlanes, source.pSteps[0], destination, destinationStep, size,
                           matrix);
}

}  // namespace

// The twist needs three source planes: a source with fewer gives nothing to
// twist, and the target is left as it is. Target and source meet on the
// region both cover.
void ZoImage::Color_Twist(ZoImage const& source, float const (&matrix)[3][4]) {
    if (source.nPlanes < 3) return;
    AllocateIfEmpty(source);
    const IppiSize region = CommonRegion(*this, source);
    if (nPlanes >= source.nPlanes) {
        Twist(source, pPlanes, pSteps[0], region, matrix);
        return;
    }
    if (ownership == OwnsPlanes) {
        // Grow to the source's count, keeping the planes the target has. The
        // new arrays and planes are all made before the old arrays are
        // released, so a failure leaves the target as it was and leaks nothing.
        Expend(source);
        Twist(source, pPlanes, pSteps[0], region, matrix);
        return;
    }
    // A view or a wrapper may neither have its arrays replaced (they are, in
    // part, another image's) nor take planes it would never release. Its own
    // planes receive their share of the twist; the share of the planes it
    // lacks goes to scratch planes laid out with its row step, then dropped.
    if (nPlanes >= 3) {
        Twist(source, pPlanes, pSteps[0], region, matrix);
        return;
    }
    const int stepFloats = pSteps[0] / static_cast<int>(sizeof(float));
    ZoImage scratch(stepFloats, region.height, 3 - nPlanes);
    float* destination[3];
    for (int c = 0; c < 3; ++c)
        destination[c] = c < nPlanes ? pPlanes[c] : scratch.pPlanes[c - nPlanes];
    Twist(source, destination, pSteps[0], region, matrix);
}

// An image with fewer than three planes has nothing to twist.
void ZoImage::Color_Twist(float const (&matrix)[3][4]) { Color_Twist(*this, matrix); }
