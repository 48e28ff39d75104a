/*
 * Converts one tile between the host's interleaved 8-bit, 16-bit or float samples and the tile's
 * float planes, in both directions. One-plane tiles convert straight between host rows and plane
 * 0. Wider integer tiles go through the band temporaries: host rows are split into one temporary
 * per channel, then each temporary is converted to float, and writing reverses that order with
 * truncation toward zero. Three-plane float tiles skip the temporaries, and two-plane tiles of any
 * type use the scalar split and join loops instead of the three-channel copies.
 */
#include "TileConverters.h"

#include <cstddef>

#include "IppWrappers.h"

namespace {

// Row y of a buffer whose rows lie step bytes apart; the offset is computed in ptrdiff_t so that a
// large y * step cannot overflow int.
template <typename T>
T* RowOf(void* base, int step, int y) {
    return reinterpret_cast<T*>(static_cast<char*>(base) + static_cast<std::ptrdiff_t>(y) * step);
}

// Planes that a tile of more than one plane converts: the three-plane path
// serves every count but one and two, and the band has only three
// temporaries, so planes beyond the third are left alone.
int PlanesConverted(ZoImage const& tile) { return tile.nPlanes == 2 ? 2 : 3; }

// Channels of a two-plane tile's host rows: spread into (or gathered from) one
// temporary per plane. The interleaving copies of the three-plane path only
// know three channels.
template <typename T>
void SplitChannels(void* host, int hostRowBytes, void** temporaries, int const* steps, int channels,
                   IppiSize size) {
    // Sample x of channel c sits at host index x * channels + c; with two channels, x = 3 reads
    // host samples 6 and 7 into temporaries 0 and 1.
    for (int y = 0; y < size.height; ++y) {
        T const* in = RowOf<T>(host, hostRowBytes, y);
        for (int c = 0; c < channels; ++c) {
            T* out = RowOf<T>(temporaries[c], steps[c], y);
            for (int x = 0; x < size.width; ++x) out[x] = in[static_cast<std::ptrdiff_t>(x) * channels + c];
        }
    }
}

template <typename T>
void JoinChannels(void* const* temporaries, int const* steps, int channels, void* host, int hostRowBytes,
                  IppiSize size) {
    // The inverse of SplitChannels: each temporary's row is scattered back to every channels-th
    // host sample, starting at that temporary's channel.
    for (int y = 0; y < size.height; ++y) {
        T* out = RowOf<T>(host, hostRowBytes, y);
        for (int c = 0; c < channels; ++c) {
            T const* in = RowOf<T>(temporaries[c], steps[c], y);
            for (int x = 0; x < size.width; ++x) out[static_cast<std::ptrdiff_t>(x) * channels + c] = in[x];
        }
    }
}

// Every copy and conversion in this file covers exactly the tile's own width and height.
IppiSize SizeOf(ZoImage const& tile) { return IppiSize{tile.width, tile.height}; }

// Integer samples: three planes pass through the temporaries, which the
// interleaving copy addresses with the step of temporary 0.
template <typename T>
void FromHostIntegers(ZoImage& tile, void** temporaries, int* steps, void* host, int hostRowBytes) {
    IppiSize const size = SizeOf(tile);
    // A one-plane tile's host rows hold one sample per pixel, so they convert straight into plane
    // 0 with no temporaries.
    if (tile.nPlanes == 1) {
        IppiConvert(static_cast<T const*>(host), hostRowBytes, tile.pPlanes[0], tile.pSteps[0], size);
        return;
    }
    int const planes = PlanesConverted(tile);
    // The three-channel copy takes a single destination step, that of temporary 0; the two-channel
    // loop honours each temporary's own step.
    if (planes == 3)
        IppiCopyC3P3(static_cast<T*>(host), hostRowBytes, reinterpret_cast<T**>(temporaries), steps[0], size);
    else
        SplitChannels<T>(host, hostRowBytes, temporaries, steps, planes, size);
    // Each temporary converts to float into the plane of the same index, using that plane's own
    // step.
    for (int k = 0; k < planes; ++k)
        IppiConvert(static_cast<T const*>(temporaries[k]), steps[k], tile.pPlanes[k], tile.pSteps[k], size);
}

template <typename T>
void ToHostIntegers(ZoImage& tile, void** temporaries, int* steps, void* host, int hostRowBytes) {
    IppiSize const size = SizeOf(tile);
    if (tile.nPlanes == 1) {
        // Truncation toward zero: a float sample of 12.9 is written as 12.
        IppiConvert(tile.pPlanes[0], tile.pSteps[0], static_cast<T*>(host), hostRowBytes, size, ippRndZero);
        return;
    }
    int const planes = PlanesConverted(tile);
    // Planes become integers first, because the interleaving copies only move samples of one type.
    for (int k = 0; k < planes; ++k)
        IppiConvert(tile.pPlanes[k], tile.pSteps[k], static_cast<T*>(temporaries[k]), steps[k], size, ippRndZero);
    if (planes == 3)
        IppiCopyP3C3(reinterpret_cast<T const* const*>(temporaries), steps[0], static_cast<T*>(host), hostRowBytes,
                     size);
    else
        JoinChannels<T>(temporaries, steps, planes, host, hostRowBytes, size);
}

}  // namespace

void FromPS8(ZoImage& tile, void** temporaries, int* steps, void* host, int hostRowBytes) {
    FromHostIntegers<Ipp8u>(tile, temporaries, steps, host, hostRowBytes);
}

void FromPS16(ZoImage& tile, void** temporaries, int* steps, void* host, int hostRowBytes) {
    FromHostIntegers<Ipp16u>(tile, temporaries, steps, host, hostRowBytes);
}

// Float host samples; the one-plane and two-plane paths still pass through IppiConvert, float to
// float.
void FromPS32(ZoImage& tile, void** temporaries, int* steps, void* host, int hostRowBytes) {
    IppiSize const size = SizeOf(tile);
    if (tile.nPlanes == 1) {
        IppiConvert(static_cast<float const*>(host), hostRowBytes, tile.pPlanes[0], tile.pSteps[0], size);
    } else if (PlanesConverted(tile) == 3) {
        // Float samples need no conversion: straight into the tile's planes.
        IppiCopyC3P3(static_cast<float*>(host), hostRowBytes, tile.pPlanes, tile.pSteps[0], size);
    } else {
        // Two channels cannot use the three-channel copy, so they go through temporaries 0 and 1
        // before reaching the planes.
        SplitChannels<float>(host, hostRowBytes, temporaries, steps, 2, size);
        for (int k = 0; k < 2; ++k)
            IppiConvert(static_cast<float const*>(temporaries[k]), steps[k], tile.pPlanes[k], tile.pSteps[k], size);
    }
}

void ToPS8(ZoImage& tile, void** temporaries, int* steps, void* host, int hostRowBytes) {
    ToHostIntegers<Ipp8u>(tile, temporaries, steps, host, hostRowBytes);
}

void ToPS16(ZoImage& tile, void** temporaries, int* steps, void* host, int hostRowBytes) {
    ToHostIntegers<Ipp16u>(tile, temporaries, steps, host, hostRowBytes);
}

void ToPS32(ZoImage& tile, void** temporaries, int* steps, void* host, int hostRowBytes) {
    IppiSize const size = SizeOf(tile);
    if (tile.nPlanes == 1) {
        IppiConvert(tile.pPlanes[0], tile.pSteps[0], static_cast<float*>(host), hostRowBytes, size, ippRndZero);
    } else if (PlanesConverted(tile) == 3) {
        // Three float planes interleave straight from the tile's planes, all three addressed with
        // the step of plane 0.
        IppiCopyP3C3(const_cast<float const* const*>(tile.pPlanes), tile.pSteps[0], static_cast<float*>(host),
                     hostRowBytes, size);
    } else {
        // Two planes are copied into temporaries 0 and 1 first, then the scalar join interleaves
        // them into the host rows.
        for (int k = 0; k < 2; ++k)
            IppiConvert(tile.pPlanes[k], tile.pSteps[k], static_cast<float*>(temporaries[k]), steps[k], size,
                        ippRndZero);
        JoinChannels<float>(temporaries, steps, 2, host, hostRowBytes, size);
    }
}
