// Lab conversion and the weighted colour-difference map.
#include <cmath>
#include <memory>
#include <stdexcept>

#include "PlaneOverlap.h"
#include "ZoImage.h"

namespace {

struct IppFreeDeleter {
    void operator()(Ipp32f* p) const { ippiFree(p); }
};
using InterleavedBuffer = std::unique_ptr<Ipp32f, IppFreeDeleter>;

bool SameSize(ZoImage const& a, ZoImage const& b) {
    return a.width == b.width && a.height == b.height;
}

bool SharedStep(ZoImage const& image) {
    return image.pSteps[1] == image.pSteps[0] && image.pSteps[2] == image.pSteps[0];
}

}  // namespace

void ZoImage::Convert_RGB_to_LAB(ZoImage const& source) {
    // IPP converts interleaved pixels only, so the three planes pass through
    // one interleaved buffer that is converted in place.
    if (source.nPlanes < 3) throw std::invalid_argument("Lab conversion needs three source planes");
    AllocateIfEmpty(source);
    if (nPlanes < 3 || !SameSize(*this, source))
        throw std::invalid_argument("Lab destination must have the source's size and three planes");
    // Three planes pass through one interleaving call with one row step.
    if (!SharedStep(source) || !SharedStep(*this))
        throw std::invalid_argument("Lab conversion needs planes with one row step");

    // Nothing to convert; the allocator would answer an empty size with null,
    // which is not a lack of memory.
    if (width < 1 || height < 1) return;

    const IppiSize size = {width, height};
    int step = 0;
    InterleavedBuffer buffer(ippiMalloc_32f_C3(width, height, &step));
    if (!buffer) throw NO_MEMORY_ERROR();
    ippiCopy_32f_P3C3R(source.pPlanes, source.pSteps[0], buffer.get(), step, size);
    ippiRGBToLab_32f_C3R(buffer.get(), step, buffer.get(), step, size);
    ippiCopy_32f_C3P3R(buffer.get(), step, pPlanes, pSteps[0], size);
}

void ZoImage::Convert_RGB_to_LAB() { Convert_RGB_to_LAB(*this); }

namespace {

// The CIE 1994 difference with graphic-arts constants, except that both
// weighting functions take the pixel's own chroma and the weights multiply
// their terms. Every step is a whole-plane operation; their order fixes the
// rounding of the result. D has one plane of the Lab image's size, or none.
void DeltaEMap(ZoImage& D, ZoImage const& lab, float const* reference, float const* weights) {
    const ZoImage L = lab.Plane(0);
    const ZoImage A = lab.Plane(1);
    const ZoImage B = lab.Plane(2);
    const float r0 = reference[0], r1 = reference[1], r2 = reference[2];
    const float w0 = weights[0], w1 = weights[1], w2 = weights[2];
    ZoImage T1, T2, T3, T4;

    // Lightness term.
    T1 = L - r0;
    T1 *= w2;
    D = T1 * T1;

    // Chroma term.
    T1 = A * A;
    T2 = B * B;
    T3 = T1 + T2;
    T3.Sqrt(T3);
    const float rr1 = r1 * r1;
    const float rr2 = r2 * r2;
    const float referenceChroma = std::sqrt(rr1 + rr2);
    T4 = T3 - referenceChroma;
    T1 = T3 * 0.045f;
    T1 += 1.0f;
    T2 = T4 / T1;
    T2 *= w1;
    T2 *= T2;
    D += T2;

    // Hue term. dH^2 = da^2 + db^2 - dC^2 is zero in exact arithmetic for a
    // pixel on the reference colour's ray; rounding can make it slightly
    // negative there, which must not turn into NaN.
    T1 = A - r1;
    T2 = B - r2;
    T1 *= T1;
    T2 *= T2;
    T2 += T1;
    T1 = T4 * T4;
    T2 -= T1;
    T2.Threshold_LT(T2, 0.0f);
    T2.Sqrt(T2);
    T1 = T3 * 0.015f;
    T1 += 1.0f;
    T2 /= T1;
    T2 *= w0;
    T2 *= T2;
    D += T2;
    D.Sqrt(D);
}

}  // namespace

// The map goes to plane 0 of the destination; other planes are left alone.
// When the destination shares memory with the Lab image (the in-place form)
// the map is made aside from the planes as they are on entry.
void ZoImage::Delta_E(ZoImage const& lab, float* reference, float* weights) {
    if (lab.nPlanes < 3) throw std::invalid_argument("colour difference needs a Lab image");
    if (nPlanes == 0) {
        DeltaEMap(*this, lab, reference, weights);
        return;
    }
    if (!SameSize(*this, lab))
        throw std::invalid_argument("colour-difference map must have the Lab image's size");
    ZoImage plane0 = Plane(0);
    if (NeedsSeparateSource(*this, lab, kNeverInPlace)) {
        ZoImage map;
        DeltaEMap(map, lab, reference, weights);
        plane0 = map;
    } else {
        DeltaEMap(plane0, lab, reference, weights);
    }
}

void ZoImage::Delta_E(float* reference, float* weights) { Delta_E(*this, reference, weights); }
