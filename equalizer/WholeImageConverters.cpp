/*
 * Converts whole host buffers to and from float images and walks two images tile by tile.
 * ConvertFromPS checks the input buffer's description, then fills a new image: three-plane 8-bit
 * and 16-bit data are split into three integer temporaries and converted plane by plane, float
 * data are copied straight, and one-plane data are converted or copied directly. ConvertToPS
 * checks the output buffer and that the image fits, then runs the same steps backwards with
 * truncation toward zero. DoMP checks that both images share a size and hands matching tile views
 * of the band grid to a plain callback with its context pointer.
 */
#include "WholeImageConverters.h"

#include <memory>
#include <stdexcept>

#include "HostSamples.h"
#include "TileWalk.h"

namespace {

// Frees an IPP allocation when its IppBuffer goes out of scope, including when a later allocation
// or conversion throws.
struct IppFreeDeleter {
    void operator()(void* p) const { ippFree(p); }
};
template <typename T>
using IppBuffer = std::unique_ptr<T, IppFreeDeleter>;

// The buffer that a database describes must be readable and writable as
// width x height pixels of planeCount samples, rows rowBytes apart.
void CheckHostBuffer(void const* pixels, int rowBytes, int planes, int width, int height,
                     int depthCode) {
    // BytesPerSample throws for an unknown depth code before any other check runs.
    const int bytes = BytesPerSample(depthCode);
    if (planes != 1 && planes != 3) throw std::invalid_argument("host buffer plane count");
    // A null buffer or an empty size is rejected before anything is read.
    if (pixels == nullptr || width < 1 || height < 1)
        throw std::invalid_argument("host buffer is empty");
    CheckWholeSamples(pixels, rowBytes, depthCode);
    // Computed in long long so that the product cannot overflow; example: 1000 pixels of three
    // 16-bit samples need at least 6000 row bytes.
    if (static_cast<long long>(rowBytes) < static_cast<long long>(width) * planes * bytes)
        throw std::invalid_argument("host rows are shorter than a row of pixels");
}

// The IPP routines of one sample type.
struct Samples8 {
    // T is the host sample type; Samples8 and Samples16 give the three-plane readers and writers
    // one set of names for allocation, split, join and conversion.
    typedef Ipp8u T;
    static T* Malloc(int w, int h, int* step) { return ippiMalloc_8u_C1(w, h, step); }
    static IppStatus Split(const T* s, int ss, T* const d[3], int ds, IppiSize r) {
        return ippiCopy_8u_C3P3R(s, ss, d, ds, r);
    }
    static IppStatus Join(const T* const s[3], int ss, T* d, int ds, IppiSize r) {
        return ippiCopy_8u_P3C3R(s, ss, d, ds, r);
    }
    static IppStatus ToFloat(const T* s, int ss, Ipp32f* d, int ds, IppiSize r) {
        return ippiConvert_8u32f_C1R(s, ss, d, ds, r);
    }
    static IppStatus FromFloat(const Ipp32f* s, int ss, T* d, int ds, IppiSize r) {
        // Truncation toward zero: 200.7 is stored as 200.
        return ippiConvert_32f8u_C1R(s, ss, d, ds, r, ippRndZero);
    }
};

struct Samples16 {
    typedef Ipp16u T;
    static T* Malloc(int w, int h, int* step) { return ippiMalloc_16u_C1(w, h, step); }
    static IppStatus Split(const T* s, int ss, T* const d[3], int ds, IppiSize r) {
        return ippiCopy_16u_C3P3R(s, ss, d, ds, r);
    }
    static IppStatus Join(const T* const s[3], int ss, T* d, int ds, IppiSize r) {
        return ippiCopy_16u_P3C3R(s, ss, d, ds, r);
    }
    static IppStatus ToFloat(const T* s, int ss, Ipp32f* d, int ds, IppiSize r) {
        return ippiConvert_16u32f_C1R(s, ss, d, ds, r);
    }
    static IppStatus FromFloat(const Ipp32f* s, int ss, T* d, int ds, IppiSize r) {
        return ippiConvert_32f16u_C1R(s, ss, d, ds, r, ippRndZero);
    }
};

// Three whole-image temporaries of one sample type; equal widths give equal
// steps, so the step of temporary 0 serves all three.
template <typename S>
struct Temporaries {
    typedef typename S::T T;
    // plane owns each buffer; pointer holds the same addresses in the array form that the split
    // and join routines take.
    IppBuffer<T> plane[3];
    T* pointer[3] = {nullptr, nullptr, nullptr};
    int step[3] = {0, 0, 0};

    explicit Temporaries(IppiSize size) {
        for (int k = 0; k < 3; ++k) {
            // Each allocation writes its own row step; if any of the three fails, NO_MEMORY_ERROR
            // is thrown and the buffers already allocated are freed by their owners.
            plane[k].reset(S::Malloc(size.width, size.height, &step[k]));
            if (!plane[k]) throw NO_MEMORY_ERROR();
            pointer[k] = plane[k].get();
        }
    }
};

template <typename S>
void ReadThreePlanes(PS_Database const& db, ZoImage& image) {
    const IppiSize size = {image.width, image.height};
    Temporaries<S> temp(size);
    // Interleaved host rows are split into three temporaries, one channel each, all addressed with
    // temp.step[0].
    S::Split(static_cast<const typename S::T*>(db.srcPixels), db.srcRowBytes, temp.pointer,
             temp.step[0], size);
    for (int k = 0; k < 3; ++k) {
        // Each temporary becomes one float plane; the destination step is that of plane 0 for
        // every plane.
        S::ToFloat(temp.pointer[k], temp.step[k], image.pPlanes[k], image.pSteps[0], size);
        // Each temporary is released as soon as its plane is filled, so memory use falls as the
        // loop goes on.
        temp.plane[k].reset();
    }
}

template <typename S>
void WriteThreePlanes(ZoImage const& image, PS_Database const& db) {
    const IppiSize size = {image.width, image.height};
    Temporaries<S> temp(size);
    // Float planes convert to integers first, each with its own step; Join then interleaves the
    // three into the output rows.
    for (int k = 0; k < 3; ++k)
        S::FromFloat(image.pPlanes[k], image.pSteps[k], temp.pointer[k], temp.step[k], size);
    S::Join(temp.pointer, temp.step[0], static_cast<typename S::T*>(db.dstPixels), db.dstRowBytes,
            size);
}

// True when every plane has plane 0's row step; a one-plane image always passes.
bool SharedStep(ZoImage const& image) {
    for (int k = 1; k < image.nPlanes; ++k)
        if (image.pSteps[k] != image.pSteps[0]) return false;
    return true;
}

}  // namespace

ZoImage* ConvertFromPS(PS_Database& db) {
    CheckHostBuffer(db.srcPixels, db.srcRowBytes, db.planeCount, db.width, db.height,
                    db.depthCode);
    // The unique_ptr deletes the image if a conversion below throws; release hands ownership to
    // the caller only on success.
    std::unique_ptr<ZoImage> image(new ZoImage(IppiSize{db.width, db.height}, db.planeCount));
    const IppiSize size = {db.width, db.height};
    if (db.planeCount == 3) {
        switch (db.depthCode) {
            case 0: ReadThreePlanes<Samples8>(db, *image); break;
            case 1: ReadThreePlanes<Samples16>(db, *image); break;
            // Depth code 2 is the only other value CheckHostBuffer lets through: float samples
            // need no conversion and are split straight into the image's planes.
            default:
                ippiCopy_32f_C3P3R(static_cast<const Ipp32f*>(db.srcPixels), db.srcRowBytes,
                                   image->pPlanes, image->pSteps[0], size);
        }
    } else {
        // planeCount is 1 here, the only other count CheckHostBuffer accepts.
        float* plane = image->pPlanes[0];
        const int step = image->pSteps[0];
        switch (db.depthCode) {
            case 0:
                ippiConvert_8u32f_C1R(static_cast<const Ipp8u*>(db.srcPixels), db.srcRowBytes,
                                      plane, step, size);
                break;
            case 1:
                ippiConvert_16u32f_C1R(static_cast<const Ipp16u*>(db.srcPixels), db.srcRowBytes,
                                       plane, step, size);
                break;
            default:
                ippiCopy_32f_C1R(static_cast<const Ipp32f*>(db.srcPixels), db.srcRowBytes, plane,
                                 step, size);
        }
    }
    return image.release();
}

void ConvertToPS(ZoImage const& image, PS_Database& db) {
    // The output buffer holds the database's size; the image is written over
    // its own size, which must fit inside it.
    CheckHostBuffer(db.dstPixels, db.dstRowBytes, image.nPlanes, image.width, image.height,
                    db.depthCode);
    // Example: a 300 x 200 image fits a 400 x 300 buffer and fills its top 200 rows from the left;
    // a 500-wide image is rejected.
    if (image.nPlanes != db.planeCount || image.width > db.width || image.height > db.height)
        throw std::invalid_argument("image does not fit the output buffer");
    const IppiSize size = {image.width, image.height};
    if (image.nPlanes == 3) {
        switch (db.depthCode) {
            case 0: WriteThreePlanes<Samples8>(image, db); break;
            case 1: WriteThreePlanes<Samples16>(image, db); break;
            default:
                // The float interleaving copy takes one step for all three planes, so planes with
                // differing steps are rejected before the copy.
                if (!SharedStep(image))
                    throw std::invalid_argument("planes interleaved together need one row step");
                ippiCopy_32f_P3C3R(image.pPlanes, image.pSteps[0],
                                   static_cast<Ipp32f*>(db.dstPixels), db.dstRowBytes, size);
        }
    } else {
        const float* plane = image.pPlanes[0];
        const int step = image.pSteps[0];
        switch (db.depthCode) {
            case 0:
                ippiConvert_32f8u_C1R(plane, step, static_cast<Ipp8u*>(db.dstPixels),
                                      db.dstRowBytes, size, ippRndZero);
                break;
            case 1:
                ippiConvert_32f16u_C1R(plane, step, static_cast<Ipp16u*>(db.dstPixels),
                                       db.dstRowBytes, size, ippRndZero);
                break;
            default:
                ippiCopy_32f_C1R(plane, step, static_cast<Ipp32f*>(db.dstPixels), db.dstRowBytes,
                                 size);
        }
    }
}

void DoMP(ZoImage& first, ZoImage& second, void (*callback)(ZoImage&, ZoImage&, void*),
          void* context) {
    // The grid comes from the first image alone; a second image of another
    // size would be viewed outside its planes.
    if (first.nPlanes < 1 || second.nPlanes < 1 || first.width != second.width ||
        first.height != second.height)
        throw std::invalid_argument("tile iterator needs two images of one size");
    // The lambda drops the band and tile indices and forwards only the two tile views and the
    // context; each view lives for one callback only.
    band_grid::ForEachTile(first, second, band_grid::MakeBandGrid(first.height),
                           [&](int, int, ZoImage& firstTile, ZoImage& secondTile) {
                               callback(firstTile, secondTile, context);
                           });
}
