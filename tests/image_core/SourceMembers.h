// The members of ZoImage that write a target from a source image, as a table
// the image tests run over, and the images they run on: wrappers whose every
// plane is a heap block of exactly its samples, so that AddressSanitizer
// reports any access outside an image. The shared table holds members that
// read nothing beyond their source, since those images have no memory
// around them.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "ImageTesting.h"
#include "Kernel.h"

namespace image_testing {

struct Shape {
    int planes, width, height;
};

// A wrapper of caller planes, one exact heap block each.
class TightImage {
public:
    explicit TightImage(Shape s) {
        for (int p = 0; p < s.planes; ++p)
            blocks_.emplace_back(new float[static_cast<std::size_t>(s.width) * s.height]);
        image_.ownership = ZoImage::ExternalBuffer;
        image_.nPlanes = s.planes;
        image_.pPlanes = new float*[s.planes];
        image_.pSteps = new int[s.planes];
        image_.width = s.width;
        image_.height = s.height;
        for (int p = 0; p < s.planes; ++p) {
            image_.pPlanes[p] = blocks_[p].get();
            image_.pSteps[p] = 4 * s.width;
        }
    }
    ZoImage& operator*() { return image_; }

private:
    std::vector<std::unique_ptr<float[]>> blocks_;
    ZoImage image_;  // destroyed before the blocks it wraps
};

// The samples of `to`, its planes and region, from the same positions of `from`.
inline void CopySamples(ZoImage const& from, ZoImage& to) {
    for (int p = 0; p < to.nPlanes; ++p)
        for (int y = 0; y < to.height; ++y)
            for (int x = 0; x < to.width; ++x) SampleOf(to, p, x, y) = SampleOf(from, p, x, y);
}

// Source samples in (0.05, 0.95): inside the domain of every member here.
inline float SourceValue(int p, int x, int y) {
    const unsigned h = (unsigned)(p * 7919 + y * 104729 + x * 1299709) % 1000u;
    return 0.05f + 0.9f * (float)h / 1000.0f;
}

// Target samples no member of the table gives from such a source.
inline float TargetValue(int p, int x, int y) { return -1.0f - Numbered(p, x, y) / 4096.0f; }

inline std::uint32_t Bits(float v) {
    std::uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// How the member's output meets its source (see image/CommonPart.h).
enum class Reach {
    SourceRegion,  // sample by sample, or through a frame the source carries
    WholeSource,   // a neighbourhood filter: the source filtered as a whole
};

struct Member {
    const char* name;
    Reach reach;
    std::function<void(ZoImage&, ZoImage const&)> apply;
    int margin = 0;             // frame the source carries on every side
    int beyond = 0;             // samples read outside the source on every side
    bool commonPlanes = true;   // false: the member's own plane rule (the colour twist)
};

inline const float kTwist[3][4] = {{0.5f, 0.25f, 0.125f, 0.0f}, {-0.25f, 1.0f, 0.5f, 0.1f}, {0.0f, 0.75f, -0.5f, -0.2f}};

inline const Kernel kAtrous1(Kernel::ATROUS, 1, 0);
inline const Kernel kAtrous2(Kernel::ATROUS, 2, 0);

inline const Member kMembers[] = {
    {"Copy", Reach::SourceRegion, [](ZoImage& t, ZoImage const& s) { t.Copy(s); }},
    {"ScaledCopy", Reach::SourceRegion, [](ZoImage& t, ZoImage const& s) { t = s * 2.0f; }},
    {"AddInPlace", Reach::SourceRegion, [](ZoImage& t, ZoImage const& s) { t += s; }},
    {"Sqrt", Reach::SourceRegion, [](ZoImage& t, ZoImage const& s) { t.Sqrt(s); }},
    {"Log", Reach::SourceRegion, [](ZoImage& t, ZoImage const& s) { t.Log(s); }},
    {"Abs", Reach::SourceRegion, [](ZoImage& t, ZoImage const& s) { t.Abs(s); }},
    {"Threshold", Reach::SourceRegion, [](ZoImage& t, ZoImage const& s) { t.Threshold(s, 0.3f, 0.0f, 0.7f, 1.0f); }},
    {"Threshold_LT", Reach::SourceRegion, [](ZoImage& t, ZoImage const& s) { t.Threshold_LT(s, 0.4f); }},
    {"Threshold_GT", Reach::SourceRegion, [](ZoImage& t, ZoImage const& s) { t.Threshold_GT(s, 0.6f); }},
    {"SigmoidalCurve", Reach::SourceRegion, [](ZoImage& t, ZoImage const& s) { t.SigmoidalCurve(s, 10.0f, 0.4f); }},
    {"SigmoidalContrast", Reach::SourceRegion, [](ZoImage& t, ZoImage const& s) { t.Sigmoidal_Contrast(s, 8.0f); }},
    {"SigmoidalContrastInverse", Reach::SourceRegion,
     [](ZoImage& t, ZoImage const& s) { t.Sigmoidal_Contrast(s, -8.0f); }},
    {"SigmoidalContrastCopy", Reach::SourceRegion,
     [](ZoImage& t, ZoImage const& s) { t.Sigmoidal_Contrast(s, 0.25f); }},
    {"ColorTwist", Reach::SourceRegion, [](ZoImage& t, ZoImage const& s) { t.Color_Twist(s, kTwist); }, 0, 0, false},
    {"Filter", Reach::SourceRegion, [](ZoImage& t, ZoImage const& s) { t.Filter(s, kAtrous1, 2); }, 2},
    {"GaussianIIRBlur", Reach::SourceRegion, [](ZoImage& t, ZoImage const& s) { t.Gaussian_IIR_Blur(s, 2.0); }},
    {"FilterWithPad", Reach::WholeSource, [](ZoImage& t, ZoImage const& s) { t.Filter_With_Pad(s, kAtrous2); }},
    {"BoxBlur", Reach::WholeSource, [](ZoImage& t, ZoImage const& s) { t.Box_Blur(s, 1); }},
    {"ApplyBoxFilterConstDivided", Reach::WholeSource,
     [](ZoImage& t, ZoImage const& s) { t.ApplyBoxFilter(s, 1, ZoImage::BorderConst, 0.5f, true); }},
    {"ApplyBoxFilterMirror", Reach::WholeSource,
     [](ZoImage& t, ZoImage const& s) { t.ApplyBoxFilter(s, 2, ZoImage::BorderMirror, 0.0f, false); }},
    {"GaussianBoxBlur", Reach::WholeSource, [](ZoImage& t, ZoImage const& s) { t.Gaussian_Box_Blur(s, 1.5f, 3); }},
    {"GaussBlur", Reach::WholeSource, [](ZoImage& t, ZoImage const& s) { t.Gauss_Blur(s, 1.0f, 3); }},
    {"HighPassFilter", Reach::WholeSource, [](ZoImage& t, ZoImage const& s) { t.HighPassFilter(s, 1.0f); }},
    {"UsmPS", Reach::WholeSource, [](ZoImage& t, ZoImage const& s) { t.UsmPS(s, 80.0f, 1.0f, 0.02f); }},
    {"LocalLinearFilter", Reach::WholeSource,
     [](ZoImage& t, ZoImage const& s) { t.ApplyLocalLinearFilter(s, 1, 0.01f); }},
};

}  // namespace image_testing
