// What a target and its source (or second operand) have in common, and the
// one place where every member that takes a source image keeps to it.
//
// Images of one plane count and size are the members' own business. When the
// two differ, a member works on the planes both have (the smaller count) and
// on the top-left region both cover, and touches nothing outside either
// image: the target's other planes and samples keep their values, and nothing
// beyond the source is read. How the source's samples reach that region
// depends on what one output sample needs:
//
// - SourceRegion: the member's input is the target's region of the source:
//   a source that covers the target is used as it is, and a smaller one
//   gives the common region. So it is for the per-sample members, for Filter
//   (whose source carries the frame its neighbourhoods reach into) and for
//   the recursive Gaussian (which blurs that region as an image of its own).
// - WholeSource: the output depends on a neighbourhood, and the source is
//   filtered within its own extent, its borders at its own edges; the target
//   receives the common region of that result. A target smaller than the
//   source therefore holds what a target of the source's size would hold there.
//
// Beside it stands the rule for a source that shares memory with the target:
// OnSeparateSource, over the one test of shared memory (PlaneOverlap.h).
#pragma once

#include <algorithm>
#include <cstdint>

#include "PlaneOverlap.h"
#include "ZoImage.h"

inline int CommonPlanes(ZoImage const& a, ZoImage const& b) { return std::min(a.nPlanes, b.nPlanes); }

inline IppiSize CommonRegion(IppiSize region, ZoImage const& b) {
    return {std::min(region.width, b.width), std::min(region.height, b.height)};
}

inline IppiSize CommonRegion(ZoImage const& a, ZoImage const& b) { return CommonRegion(IppiSize{a.width, a.height}, b); }

// A view of the first `planes` planes of the image, cut to the top-left
// `region`: the same plane pointers and row steps, no samples copied.
ZoImage CornerView(ZoImage const& image, int planes, IppiSize region);

enum class SourceReach { SourceRegion, WholeSource };

// The guard against a source that the member may not read where it lies
// (NeedsSeparateSource in PlaneOverlap.h, given the frame the member reads
// beyond the source and whether it works in place): then redo(target, copy)
// runs on a copy of the source that carries that frame, so that the member
// gives what it gives from a separate source, and the guard returns true.
// Otherwise (a separate source, or the target itself for a member that works
// in place) the source is used as it is, without a copy; the guard then
// returns false and the member goes on.
template <class Redo>
bool OnSeparateSource(ZoImage& target, ZoImage const& source, Redo redo, SourceUse use = {}) {
    if (target.nPlanes == 0 || !NeedsSeparateSource(target, source, use)) return false;
    ZoImage copy;
    if (use.frame <= 0) {
        copy = source;
        redo(target, copy);
        return true;
    }
    copy = source.Sub_Section(-use.frame);
    ZoImage inside = copy.Sub_Section(use.frame);
    redo(target, inside);
    return true;
}

// The guard at the top of a member that takes a source. When the target has
// planes and the two images differ (for SourceRegion: when the source lacks
// some of the target's planes or does not cover its region), redo(target,
// source) runs on views of the common part, so that the member meets images
// of one shape, and the guard returns true: the member has nothing more to
// do. Otherwise it returns false and the member goes on as it is. An empty
// target is left to the member, which gives it the source's shape.
//
// `margin` is the frame, in samples on every side, that the source carries
// beyond what it gives the target; `beyond` the frame outside the source that
// the member reads too. Every member here works in place; a source that
// shares memory with the target (or its frame) otherwise is read from a copy
// first (OnSeparateSource).
template <class Redo>
bool OnCommonPart(ZoImage& target, ZoImage const& source, SourceReach reach, Redo redo, int margin = 0,
                  int beyond = 0) {
    const auto inside = [&](int extent) {
        const std::int64_t v = static_cast<std::int64_t>(extent) - 2 * static_cast<std::int64_t>(margin);
        return static_cast<int>(std::max<std::int64_t>(v, 0));
    };
    const IppiSize given = {inside(source.width), inside(source.height)};
    // A source that gives nothing inside its margin is read nowhere, frame
    // included: there is nothing to copy, wherever it lies.
    const bool readsSource = given.width > 0 && given.height > 0;
    if (readsSource && OnSeparateSource(target, source, redo, SourceUse{beyond})) return true;
    if (target.nPlanes == 0) return false;
    const bool covered = target.width <= given.width && target.height <= given.height;
    const bool sameSize = target.width == given.width && target.height == given.height;
    const bool coversSource = target.width >= given.width && target.height >= given.height;
    if (reach == SourceReach::SourceRegion ? covered && target.nPlanes <= source.nPlanes
                                           : sameSize && target.nPlanes == source.nPlanes)
        return false;

    const int planes = CommonPlanes(target, source);
    const IppiSize region = {std::min(target.width, given.width), std::min(target.height, given.height)};
    if (planes < 1 || region.width < 1 || region.height < 1) return true;
    const ZoImage from = CornerView(source, planes, {source.width, source.height});
    ZoImage to = CornerView(target, planes, region);
    if (reach == SourceReach::SourceRegion || coversSource) {
        redo(to, from);
        return true;
    }
    // The whole source's result is made aside, as the member would make it
    // for an empty target, and its corner is copied.
    ZoImage whole;
    redo(whole, from);
    to.Copy(whole);
    return true;
}
