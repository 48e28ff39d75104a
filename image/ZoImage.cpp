#include "ZoImage.h"

#include "CommonPart.h"

#include <algorithm>
#include <cstddef>
#include <memory>

namespace {

// Plane counter: raised by every plane allocation attempt, lowered by every
// plane release. Plain int: images live on one thread.
int n = 0;

// What each ownership kind releases.
bool OwnsPlaneMemory(int kind) { return kind == ZoImage::OwnsPlanes; }
bool OwnsPointerArray(int kind) {
    return kind == ZoImage::OwnsPlanes || kind == ZoImage::BlockView || kind == ZoImage::RoiView ||
           kind == ZoImage::ExternalBuffer;
}
bool OwnsStepArray(int kind) { return kind == ZoImage::OwnsPlanes || kind == ZoImage::ExternalBuffer; }

// One plane. A size without samples (no columns or no rows) is not a lack
// of memory, though the allocator answers it with null as it answers one:
// such a plane gets a block of one sample, so that every plane of an image is
// memory the image holds, and no member ever reads or writes it.
float* AllocatePlane(IppiSize size, int* step) {
    const bool noSamples = size.width < 1 || size.height < 1;
    return noSamples ? ippiMalloc_32f_C1(1, 1, step) : ippiMalloc_32f_C1(size.width, size.height, step);
}

// Planes 0..count-1 in index order. The count goes up before the result is
// tested, so a failed attempt counts too. On failure the failed entry and all
// entries after it are null, so that a release frees exactly what was
// allocated.
void AllocatePlanes(float** planes, int* steps, int count, IppiSize size) {
    for (int i = 0; i < count; ++i) {
        planes[i] = AllocatePlane(size, &steps[i]);
        ++n;
        if (!planes[i]) {
            std::fill(planes + i + 1, planes + count, nullptr);
            throw NO_MEMORY_ERROR();
        }
    }
}

// Releases the non-null entries of a pointer array and nulls them.
void ReleasePlanes(float** planes, int count) {
    if (!planes) return;
    for (int i = 0; i < count; ++i) {
        if (!planes[i]) continue;
        ippiFree(planes[i]);
        --n;
        planes[i] = nullptr;
    }
}

}  // namespace

int ZoImage::FirstOwnPlane() const {
    if (OwnsPlaneMemory(ownership)) return 0;
    return std::min(firstAddedPlane_, nPlanes);
}

bool ZoImage::ReleasesPointerArray() const { return ownsArrays_ || OwnsPointerArray(ownership); }
bool ZoImage::ReleasesStepArray() const { return ownsArrays_ || OwnsStepArray(ownership); }

void ZoImage::ReleaseOwned() {
    const int own = FirstOwnPlane();
    if (pPlanes) ReleasePlanes(pPlanes + own, nPlanes - own);
    if (ReleasesPointerArray()) delete[] pPlanes;
    if (ReleasesStepArray()) delete[] pSteps;
    nPlanes = 0;
    pPlanes = nullptr;
    pSteps = nullptr;
    firstAddedPlane_ = kNoAddedPlane;
    ownsArrays_ = false;
}

void ZoImage::AllocateFresh(int count, int w, int h) {
    ReleaseOwned();
    std::unique_ptr<float*[]> planes(new float*[count]());
    std::unique_ptr<int[]> steps(new int[count]());
    // An image that had no planes and now gets its own owns them, whatever
    // kind it was: a view or wrapper of nothing would otherwise never release
    // them.
    ownership = OwnsPlanes;
    nPlanes = count;
    pPlanes = planes.release();
    pSteps = steps.release();
    width = w;
    height = h;
    AllocatePlanes(pPlanes, pSteps, count, {w, h});
}

int ZoImagePlaneCounter() { return n; }

// ---- construction ------------------------------------------------------------

ZoImage::ZoImage() : nPlanes(0), pPlanes(nullptr), pSteps(nullptr), width(0), height(0), ownership(OwnsPlanes) {}

// Delegating to the default constructor makes the destructor run when a plane
// allocation throws, releasing the planes allocated before it.
ZoImage::ZoImage(int width, int height, int planes) : ZoImage() { AllocateFresh(planes, width, height); }

ZoImage::ZoImage(IppiSize size, int planes) : ZoImage(size.width, size.height, planes) {}

ZoImage::ZoImage(float* buffer, IppiSize size, int planes) : ZoImage() {
    std::unique_ptr<float*[]> planePointers(new float*[planes]());
    std::unique_ptr<int[]> steps(new int[planes]());
    const std::ptrdiff_t planeSamples = (std::ptrdiff_t)size.width * size.height;
    for (int i = 0; i < planes; ++i) {
        planePointers[i] = buffer + i * planeSamples;
        steps[i] = 4 * size.width;
    }
    nPlanes = planes;
    pPlanes = planePointers.release();
    pSteps = steps.release();
    width = size.width;
    height = size.height;
    ownership = ExternalBuffer;
}

ZoImage::ZoImage(ZoImage* other) : ZoImage() {
    if (other != this) *this = other;
}

ZoImage::ZoImage(ZoImage&& view) noexcept
    : nPlanes(view.nPlanes),
      pPlanes(view.pPlanes),
      pSteps(view.pSteps),
      width(view.width),
      height(view.height),
      ownership(view.ownership),
      firstAddedPlane_(view.firstAddedPlane_),
      ownsArrays_(view.ownsArrays_) {
    view.nPlanes = 0;
    view.pPlanes = nullptr;
    view.pSteps = nullptr;
    view.ownership = OwnsPlanes;
    view.firstAddedPlane_ = kNoAddedPlane;
    view.ownsArrays_ = false;
}

ZoImage::~ZoImage() { ReleaseOwned(); }

// ---- initialisers and plane allocation -------------------------------------------

void ZoImage::Init(ZoImage const& model) { AllocateFresh(model.nPlanes, model.width, model.height); }
void ZoImage::Init(int w, int h, int planes) { AllocateFresh(planes, w, h); }
void ZoImage::Init(IppiSize size, int planes) { AllocateFresh(planes, size.width, size.height); }

void ImageMalloc(float** planes, int* steps, int count, IppiSize size) { AllocatePlanes(planes, steps, count, size); }

void ImageMalloc(ZoImage& image) {
    AllocatePlanes(image.pPlanes, image.pSteps, image.nPlanes, {image.width, image.height});
}

void ZoImage::AllocateIfEmpty(int planes, int w, int h) {
    if (nPlanes != 0) return;
    AllocateFresh(planes, w, h);
}

void ZoImage::AllocateIfEmpty(ZoImage const& source) { AllocateIfEmpty(source.nPlanes, source.width, source.height); }

// ---- deep copy ---------------------------------------------------------------------

void ZoImage::Copy(ZoImage const& source) {
    if (OnSeparateSource(*this, source, [](ZoImage& t, ZoImage const& s) { t.Copy(s); })) return;
    AllocateIfEmpty(source);
    // Within the contract the source covers this image; the bounds only keep
    // a smaller source from being read past its end.
    const int planes = CommonPlanes(*this, source);
    const IppiSize roi = CommonRegion(*this, source);
    for (int i = 0; i < planes; ++i) ippiCopy_32f_C1R(source.pPlanes[i], source.pSteps[i], pPlanes[i], pSteps[i], roi);
}

void ZoImage::operator=(ZoImage const& source) { Copy(source); }

// ---- sharing through a pointer ----------------------------------------------------------

void ZoImage::operator=(ZoImage* other) {
    if (other == this || !other) return;
    // Only an image that owns both of its arrays may write other's entries
    // into them: a view's arrays belong (in part) to the image it views.
    const bool ownsArrays = ReleasesPointerArray() && ReleasesStepArray();
    if (nPlanes != 0 && nPlanes >= other->nPlanes && ownsArrays) {
        const int own = FirstOwnPlane();
        ReleasePlanes(pPlanes + own, nPlanes - own);
        for (int i = 0; i < other->nPlanes; ++i) {
            pPlanes[i] = other->pPlanes[i];
            pSteps[i] = other->pSteps[i];
        }
        // Entries past other's planes would refer to nothing.
        nPlanes = other->nPlanes;
        // The arrays stay this image's own, whatever kind it takes from other.
        ownsArrays_ = true;
    } else {
        ReleaseOwned();
        nPlanes = other->nPlanes;
        pPlanes = other->pPlanes;
        pSteps = other->pSteps;
        ownsArrays_ = other->ownsArrays_;
    }
    ownership = other->ownership;
    firstAddedPlane_ = other->firstAddedPlane_;
    width = other->width;
    height = other->height;
}

// ---- growth ---------------------------------------------------------------------------

// The planes added, and the new arrays, are the image's own whatever its
// kind: a wrapper of a caller's buffer or a view releases them, and only
// them, when it is destroyed; the caller's buffer and the viewed image keep
// their planes and arrays.

void ZoImage::Expend(ZoImage const& other) {
    // Never fewer entries than the planes kept.
    const int count = std::max(nPlanes, other.nPlanes);
    std::unique_ptr<float*[]> planes(new float*[count]());
    std::unique_ptr<int[]> steps(new int[count]());
    std::copy(pPlanes, pPlanes + nPlanes, planes.get());
    std::copy(pSteps, pSteps + nPlanes, steps.get());
    try {
        AllocatePlanes(planes.get() + nPlanes, steps.get() + nPlanes, count - nPlanes, {width, height});
    } catch (...) {
        ReleasePlanes(planes.get() + nPlanes, count - nPlanes);
        throw;
    }
    if (ReleasesPointerArray()) delete[] pPlanes;
    if (ReleasesStepArray()) delete[] pSteps;
    pPlanes = planes.release();
    pSteps = steps.release();
    ownsArrays_ = true;
    firstAddedPlane_ = std::min(firstAddedPlane_, nPlanes);
    nPlanes = count;
}
