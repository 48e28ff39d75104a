// Look-up tables and the deferred blend expressions.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>

#include "CommonPart.h"
#include "PlaneOverlap.h"
#include "ZoImage.h"

namespace {

bool SameSize(ZoImage const& a, ZoImage const& b) {
    return a.width == b.width && a.height == b.height;
}

float* Row(ZoImage& image, int plane, int y) {
    return reinterpret_cast<float*>(reinterpret_cast<char*>(image.pPlanes[plane]) +
                                    static_cast<std::ptrdiff_t>(y) * image.pSteps[plane]);
}

// A target that shares memory with an operand would overwrite samples before
// they are read: such an evaluation goes through a separate image first.
template <class Record>
bool EvaluatedAside(ZoImage& target, Record const& record, ZoImage const& a, ZoImage const& b) {
    if (target.nPlanes == 0 ||
        !(NeedsSeparateSource(target, a, kNeverInPlace) || NeedsSeparateSource(target, b, kNeverInPlace)))
        return false;
    ZoImage result;
    result.Init(target);
    result = record;
    target = result;
    return true;
}

}  // namespace

void ZoImage::ApplyLut(ZoImage& source, float* levels, float* values, int count) {
    if (nPlanes < 1 || source.nPlanes < 1 || source.width < width || source.height < height)
        throw std::invalid_argument("look-up needs a plane 0 that the source covers");
    const auto redo = [=](ZoImage& t, ZoImage& s) { t.ApplyLut(s, levels, values, count); };
    if (OnSeparateSource(*this, source, redo)) return;
    ippiLUT_Cubic_32f_C1R(source.pPlanes[0], source.pSteps[0], pPlanes[0], pSteps[0],
                          {width, height}, values, levels, count);
}

void ZoImage::Apply_Lut(float* table, int length) {
    if (table == nullptr || length < 1) throw std::invalid_argument("look-up table is empty");
    // Slightly below the length, so that 1.0 still takes the last entry.
    const float scale = static_cast<float>(static_cast<double>(length) - 0.001);
    *this *= scale;
    if (nPlanes == 0) return;
    // Samples outside [0, 1], NaN and the rounding of very long tables all
    // clamp to the table's ends (NaN to the first entry).
    const double last = static_cast<double>(length - 1);
    for (int y = 0; y < height; ++y) {
        float* row = Row(*this, 0, y);
        for (int x = 0; x < width; ++x) {
            const double index = std::fmin(std::fmax(static_cast<double>(row[x]), 0.0), last);
            row[x] = table[static_cast<int>(index)];
        }
    }
}

ImageBlendParameters ZoImage::Blend_R(ZoImage const& other, float alpha) const {
    return ImageBlendParameters{this, &other, alpha};
}

ImageOverlayBlendParameters ZoImage::OverlayBlend_R(ZoImage const& other) const {
    return ImageOverlayBlendParameters{this, &other};
}

ImageDilateParameters ZoImage::Dilate_R(unsigned char* mask, int maskSize) const {
    return ImageDilateParameters{this, mask, maskSize};
}

ImageErodeParameters ZoImage::Erode_R(unsigned char* mask, int maskSize) const {
    return ImageErodeParameters{this, mask, maskSize};
}

// alpha (2a + b - 1) + (1 - alpha) b: the linear-light blend of a onto b,
// mixed with b. Each step rounds to single precision; their order fixes the
// result.
void ZoImage::operator=(ImageBlendParameters const& blend) {
    ZoImage const& a = *blend.left;
    ZoImage const& b = *blend.right;
    ZoImage const& shape = nPlanes != 0 ? *this : a;
    if (!SameSize(a, shape) || !SameSize(b, shape) || a.nPlanes < shape.nPlanes ||
        b.nPlanes > shape.nPlanes)
        throw std::invalid_argument("blend operands do not match the target");
    if (EvaluatedAside(*this, blend, a, b)) return;
    AllocateIfEmpty(a);
    *this = a * 2.0f;
    *this += b;
    *this -= 1.0f;
    *this *= blend.alpha;
    ZoImage weighted(b.width, b.height, b.nPlanes);
    weighted = b * (1.0f - blend.alpha);
    *this += weighted;
}

// Overlay of b onto the base a: 2ab where a < 0.5, 1 - 2(1 - a)(1 - b) where
// a > 0.5, both halves weighted by one half where a is 0.5. A one-plane base
// applies to every plane of b.
void ZoImage::operator=(ImageOverlayBlendParameters const& blend) {
    ZoImage const& a = *blend.left;
    ZoImage const& b = *blend.right;
    ZoImage const& shape = nPlanes != 0 ? *this : a;
    if (!SameSize(a, shape) || !SameSize(b, shape) || b.nPlanes != shape.nPlanes ||
        (a.nPlanes != shape.nPlanes && a.nPlanes != 1))
        throw std::invalid_argument("overlay operands do not match the target");
    if (EvaluatedAside(*this, blend, a, b)) return;
    AllocateIfEmpty(a);
    *this = b * 2.0f;
    *this *= a;  // 2ab

    ZoImage screen(b.width, b.height, b.nPlanes);
    screen = b * -1.0f;
    screen += 1.0f;
    ZoImage inverseBase(a.width, a.height, a.nPlanes);
    inverseBase = a * -1.0f;
    inverseBase += 1.0f;
    screen *= inverseBase;
    screen *= 2.0f;
    screen *= -1.0f;
    screen += 1.0f;  // 1 - 2(1 - a)(1 - b)

    ZoImage mask(a.width, a.height, a.nPlanes);
    mask.Threshold(a, 0.5f, 1.0f, 0.5f, 0.0f);  // 1 below 0.5, 0 above, 0.5 at 0.5
    *this *= mask;
    mask *= -1.0f;
    mask += 1.0f;
    screen *= mask;
    *this += screen;
}

// Nothing makes or assigns these records; the target stays as it was.
void ZoImage::operator=(ImageDilateParameters const&) {}
void ZoImage::operator=(ImageErodeParameters const&) {}
