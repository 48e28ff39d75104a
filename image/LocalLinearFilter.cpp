// The edge-preserving local linear filter: the guided filter of He, Sun and
// Tang with every plane as its own guide. Per pixel, over the window of
// radius r:
//   m = mean(I), var = mean(I * I) - m * m,
//   a = var / (var + eps), b = (1 - a) * m,
//   result = mean(a) * I + mean(b).
// The order of the whole-plane steps fixes the rounding; the source is read
// for the last time before the destination is first written, so the two may
// be the same image.
#include <climits>

#include "CommonPart.h"
#include "ZoImage.h"

void ZoImage::ApplyLocalLinearFilter(ZoImage const& source, int radius, float epsilon) {
    // Without a window or without samples there is nothing to fit; the working
    // images would stay empty and the products below would read no planes.
    if (radius < 0 || radius > (INT_MAX - 1) / 2 || source.nPlanes < 1 || source.width < 1 || source.height < 1) return;
    const auto redo = [=](ZoImage& t, ZoImage const& s) { t.ApplyLocalLinearFilter(s, radius, epsilon); };
    if (OnCommonPart(*this, source, SourceReach::WholeSource, redo)) return;

    ZoImage mean, p, q;
    mean.Box_Blur(source, radius);  // m
    q = source * source;
    p.Box_Blur(q, radius);          // mean(I^2)
    q = mean * mean;
    p = p - q;                      // var, not clamped at zero
    q = p + epsilon;
    p = p / q;                      // a
    q.Box_Blur(p, radius);          // mean(a)
    *this = q * source;             // mean(a) * I
    p = p * -1.0f;
    p += 1.0f;
    p *= mean;                      // b
    p.Box_Blur(p, radius);          // mean(b)
    *this += p;
}
