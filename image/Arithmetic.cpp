#include <algorithm>

#include "CommonPart.h"
#include "ZoImage.h"

namespace {

typedef IppStatus (*InPlaceScalarOp)(Ipp32f, Ipp32f*, int, IppiSize);
typedef IppStatus (*InPlaceImageOp)(const Ipp32f*, int, Ipp32f*, int, IppiSize);

void ApplyScalar(ZoImage& image, float v, InPlaceScalarOp op) {
    for (int i = 0; i < image.nPlanes; ++i) op(v, image.pPlanes[i], image.pSteps[i], {image.width, image.height});
}

// Within the contract the operand covers this image's region and this image
// has at least the operand's planes; the common part keeps either from being
// read or written past its end otherwise.
void ApplyImage(ZoImage& image, ZoImage const& other, InPlaceImageOp op) {
    if (OnSeparateSource(image, other, [op](ZoImage& t, ZoImage const& s) { ApplyImage(t, s, op); })) return;
    const int planes = CommonPlanes(image, other);
    const IppiSize roi = CommonRegion(image, other);
    for (int i = 0; i < planes; ++i) op(other.pPlanes[i], other.pSteps[i], image.pPlanes[i], image.pSteps[i], roi);
}

ZO_Generic_Params WithScalar(ZoImage const* image, float v, ZO_Generic_Params::ScalarOp op) {
    ZO_Generic_Params p{};
    p.kind = 0;
    p.left = image;
    p.right = image;
    p.value = v;
    p.scalarOp = op;
    return p;
}

ZO_Generic_Params WithImage(ZoImage const* left, ZoImage const* right, ZO_Generic_Params::ImageOp op) {
    ZO_Generic_Params p{};
    p.kind = 1;
    p.left = left;
    p.right = right;
    p.imageOp = op;
    return p;
}

}  // namespace

// ---- in place ----------------------------------------------------------------------

void ZoImage::operator+=(float v) { ApplyScalar(*this, v, ippiAddC_32f_C1IR); }
void ZoImage::operator-=(float v) { ApplyScalar(*this, v, ippiSubC_32f_C1IR); }
void ZoImage::operator*=(float v) { ApplyScalar(*this, v, ippiMulC_32f_C1IR); }
void ZoImage::operator/=(float v) { ApplyScalar(*this, v, ippiDivC_32f_C1IR); }

void ZoImage::operator+=(ZoImage const& other) { ApplyImage(*this, other, ippiAdd_32f_C1IR); }
void ZoImage::operator-=(ZoImage const& other) { ApplyImage(*this, other, ippiSub_32f_C1IR); }

// A one-plane operand (a mask, a weight) multiplies every plane.
void ZoImage::operator*=(ZoImage const& other) {
    // A weight that is one of this image's own planes would be squared before
    // the planes after it are weighed. (A single plane times itself is simply
    // squared, sample by sample.)
    const bool weighsSeveralPlanes = other.nPlanes == 1 && nPlanes > 1;
    const SourceUse use{0, !weighsSeveralPlanes};
    if (OnSeparateSource(*this, other, [](ZoImage& t, ZoImage const& s) { t *= s; }, use)) return;
    if (other.nPlanes != 1) {
        ApplyImage(*this, other, ippiMul_32f_C1IR);
        return;
    }
    const IppiSize roi = CommonRegion(*this, other);
    for (int i = 0; i < nPlanes; ++i) ippiMul_32f_C1IR(other.pPlanes[0], other.pSteps[0], pPlanes[i], pSteps[i], roi);
}

// IPP's two-image division computes second source / first source.
void ZoImage::operator/=(ZoImage const& other) {
    if (OnSeparateSource(*this, other, [](ZoImage& t, ZoImage const& s) { t /= s; })) return;
    const int planes = CommonPlanes(*this, other);
    const IppiSize roi = CommonRegion(*this, other);
    for (int i = 0; i < planes; ++i)
        ippiDiv_32f_C1R(other.pPlanes[i], other.pSteps[i], pPlanes[i], pSteps[i], pPlanes[i], pSteps[i], roi);
}

// ---- lazy ----------------------------------------------------------------------------

ZO_Generic_Params ZoImage::operator-() const { return WithScalar(this, -1.0f, ippiMulC_32f_C1R); }
ZO_Generic_Params ZoImage::operator+(float v) const { return WithScalar(this, v, ippiAddC_32f_C1R); }
ZO_Generic_Params ZoImage::operator-(float v) const { return WithScalar(this, v, ippiSubC_32f_C1R); }
ZO_Generic_Params ZoImage::operator*(float v) const { return WithScalar(this, v, ippiMulC_32f_C1R); }
ZO_Generic_Params ZoImage::operator/(float v) const { return WithScalar(this, v, ippiDivC_32f_C1R); }

ZO_Generic_Params ZoImage::operator+(ZoImage const& other) const { return WithImage(this, &other, ippiAdd_32f_C1R); }
ZO_Generic_Params ZoImage::operator-(ZoImage const& other) const { return WithImage(this, &other, ippiSub_32f_C1R); }
ZO_Generic_Params ZoImage::operator*(ZoImage const& other) const { return WithImage(this, &other, ippiMul_32f_C1R); }
ZO_Generic_Params ZoImage::operator/(ZoImage const& other) const { return WithImage(this, &other, ippiDiv_32f_C1R); }

// The target may be one of the operands: every routine reads a sample before
// writing it. An operand that partly overlaps the target is read from a copy.
void ZoImage::operator=(ZO_Generic_Params const& e) {
    ZO_Generic_Params separate = e;
    const auto withLeft = [&](ZoImage& t, ZoImage const& copy) {
        if (e.right == e.left) separate.right = &copy;
        separate.left = &copy;
        t = separate;
    };
    if (OnSeparateSource(*this, *e.left, withLeft)) return;
    const auto withRight = [&](ZoImage& t, ZoImage const& copy) {
        separate.right = &copy;
        t = separate;
    };
    if (e.kind != 0 && OnSeparateSource(*this, *e.right, withRight)) return;

    const ZoImage& left = *e.left;
    AllocateIfEmpty(left);
    if (e.kind == 0) {
        const int planes = CommonPlanes(*this, left);
        const IppiSize roi = CommonRegion(*this, left);
        for (int i = 0; i < planes; ++i) e.scalarOp(left.pPlanes[i], left.pSteps[i], e.value, pPlanes[i], pSteps[i], roi);
        return;
    }
    const ZoImage& right = *e.right;
    const int planes = std::min({nPlanes, left.nPlanes, right.nPlanes});
    const IppiSize roi = CommonRegion(CommonRegion(*this, left), right);
    // right goes first: IPP subtracts and divides the first source from / into
    // the second, so the target receives left - right and left / right.
    for (int i = 0; i < planes; ++i)
        e.imageOp(right.pPlanes[i], right.pSteps[i], left.pPlanes[i], left.pSteps[i], pPlanes[i], pSteps[i], roi);
}
