#include "Dravolimex.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>

#include "Decomposition.h"
#include "HostBridge.h"
#include "HostSamples.h"
#include "IppWrappers.h"
#include "TileConverters.h"
#include "TileWalk.h"

float const RGBtoYUV[3][4] = {
    {0.299f, 0.587f, 0.114f, 0.0f},
    {-0.169f, -0.331f, 0.5f, 0.0f},
    {0.5f, -0.419f, -0.081f, 0.0f},
};

float const YUVtoRGB[3][4] = {
    {1.0f, -0.0009f, 1.4017f, 0.0f},
    {1.0f, -0.3437f, -0.7142f, 0.0f},
    {1.0f, 1.7722f, 0.001f, 0.0f},
};

namespace {

using TileConverter = void (*)(ZoImage&, void**, int*, void*, int);

enum DepthCode : int { kDepth8 = 0, kDepth16 = 1, kDepth32 = 2 };

// Full scale of the host's samples, and the offset that centres detail around
// mid-grey (it lands on 128.6 of 255 and 16385.1 of 32768).
struct Depth {
    float fullScale;  // 0: float samples, already at full scale 1.0
    float midGrey;
    TileConverter fromHost;
    TileConverter toHost;
};

Depth const kDepths[3] = {
    {255.0f, 0.5043137f, FromPS8, ToPS8},
    {32768.0f, 0.50003356f, FromPS16, ToPS16},
    {0.0f, 0.5f, FromPS32, ToPS32},
};

bool IsKnownDepth(int code) { return code >= kDepth8 && code <= kDepth32; }

// Values above 32768 are not valid 16-bit samples for the host, although the
// conversion itself saturates only at 65535.
constexpr float kHost16FullScale = 32768.0f;

struct IppFreeDeleter {
    void operator()(void* p) const { ippFree(p); }
};

// The three single-channel buffers of width x 10 host samples that one band
// passes its three-plane integer tiles through.
class BandTemporaries {
public:
    BandTemporaries(int depthCode, int width) {
        for (int k = 0; k < 3; ++k) {
            owned_[k].reset(Allocate(depthCode, width, &steps_[k]));
            if (!owned_[k]) throw NO_MEMORY_ERROR();
            buffers_[k] = owned_[k].get();
        }
    }
    void** Buffers() { return buffers_; }
    int* Steps() { return steps_; }

private:
    static void* Allocate(int depthCode, int width, int* step) {
        switch (depthCode) {
            case kDepth8: return IppiMalloc8(width, band_grid::kTileRows, step);
            case kDepth16: return IppiMalloc16(width, band_grid::kTileRows, step);
            default: return IppiMalloc32(width, band_grid::kTileRows, step);
        }
    }

    std::unique_ptr<void, IppFreeDeleter> owned_[3];
    void* buffers_[3] = {};
    int steps_[3] = {};
};

// Host row of the first row of a tile, from the buffer start with a 64-bit offset.
void* HostRow(void* base, int rowBytes, band_grid::BandGrid const& grid, int band, int tile) {
    std::ptrdiff_t const row = grid.BandFirstRow(band) + static_cast<std::ptrdiff_t>(tile) * band_grid::kTileRows;
    return static_cast<char*>(base) + row * rowBytes;
}

// Walks the grid with the band's temporaries allocated at its first tile and
// released before the next band's are allocated.
template <typename OnTile>
void ForEachTileWithTemporaries(ZoImage& result, ZoImage& input, int depthCode, band_grid::Split split,
                                OnTile&& onTile) {
    band_grid::BandGrid const grid = band_grid::MakeBandGrid(result.height, split);
    std::optional<BandTemporaries> temporaries;
    band_grid::ForEachTile(result, input, grid, [&](int band, int tile, ZoImage& resultTile, ZoImage& inputTile) {
        if (tile == 0) {
            temporaries.reset();
            temporaries.emplace(depthCode, input.width);
        }
        onTile(grid, band, tile, resultTile, inputTile, *temporaries);
    });
}

}  // namespace

void Pre(ZoImage& result, ZoImage& input, bool luminanceOnly, PS_Database& database) {
    Pre(result, input, luminanceOnly, database, band_grid::Split::Standard);
}

void Pre(ZoImage& result, ZoImage& input, bool luminanceOnly, PS_Database& database, band_grid::Split split) {
    Depth const& depth = kDepths[database.depthCode];
    ForEachTileWithTemporaries(
        result, input, database.depthCode, split,
        [&](band_grid::BandGrid const& grid, int band, int tile, ZoImage& resultTile, ZoImage& inputTile,
            BandTemporaries& temporaries) {
            void* host = HostRow(database.srcPixels, database.srcRowBytes, grid, band, tile);
            depth.fromHost(inputTile, temporaries.Buffers(), temporaries.Steps(), host, database.srcRowBytes);
            if (depth.fullScale != 0.0f) inputTile /= depth.fullScale;
            if (luminanceOnly) resultTile.Color_Twist(inputTile, RGBtoYUV);
        });
}

void Post(ZoImage& result, ZoImage& input, float k, bool luminanceOnly, PS_Database& database, bool blend) {
    Post(result, input, k, luminanceOnly, database, blend, band_grid::Split::Standard);
}

void Post(ZoImage& result, ZoImage& input, float k, bool luminanceOnly, PS_Database& database, bool blend,
          band_grid::Split split) {
    Depth const& depth = kDepths[database.depthCode];
    float const inputWeight = 1.0f - k;
    // A NaN k fails the test and writes the result alone, as k >= 1 does.
    bool const mix = blend && 1.0f > k;
    ForEachTileWithTemporaries(
        result, input, database.depthCode, split,
        [&](band_grid::BandGrid const& grid, int band, int tile, ZoImage& resultTile, ZoImage& inputTile,
            BandTemporaries& temporaries) {
            if (luminanceOnly) resultTile.Color_Twist(YUVtoRGB);
            if (mix) {
                resultTile.Threshold_I(1.0f);
                resultTile *= k;
                inputTile *= inputWeight;
                resultTile += inputTile;
            }
            if (depth.fullScale != 0.0f) resultTile *= depth.fullScale;
            if (database.depthCode == kDepth16) resultTile.Threshold_I(kHost16FullScale);
            void* host = HostRow(database.dstPixels, database.dstRowBytes, grid, band, tile);
            depth.toHost(resultTile, temporaries.Buffers(), temporaries.Steps(), host, database.dstRowBytes);
        });
}

void Dravolimex(PS_Database& database, Equalizer_Params& params) {
    Dravolimex(database, params, band_grid::Split::Standard);
}

void Dravolimex(PS_Database& database, Equalizer_Params& params, band_grid::Split split) {
    ippInit();
    database.planeCount = std::min(database.planeCount, 3);
    // The luminance form needs three planes.
    if (database.planeCount != 3) params.luminanceOnly = false;
    bool const luminanceOnly = params.luminanceOnly;

    if (database.width <= 0 || database.height <= 0 || database.planeCount <= 0 ||
        !IsKnownDepth(database.depthCode))
        return;  // nothing to read or write
    // Refused before anything is allocated, read or written.
    CheckWholeSamples(database.srcPixels, database.srcRowBytes, database.depthCode);
    CheckWholeSamples(database.dstPixels, database.dstRowBytes, database.depthCode);

    ZoImage input(database.width, database.height, database.planeCount);
    ZoImage result(database.width, database.height, database.planeCount);
    float const k = params.intensity * 0.01f;

    Pre(result, input, luminanceOnly, database, split);

    Dravolimex_WrapperParams wrapper{};
    if (params.kernelType == Kernel::ATROUS || params.kernelType == Kernel::GAUSSIAN)
        wrapper.kernelType = params.kernelType;
    wrapper.source = &input;
    wrapper.target = &result;
    wrapper.gains = params.gains;
    wrapper.intensity = params.intensity;
    wrapper.lowPassGain = params.lowPassGain;
    wrapper.luminanceOnly = luminanceOnly;
    Dravolimex_Wrappwr(wrapper);

    if (params.halfOffset) {
        float const offset = kDepths[database.depthCode].midGrey;
        // Mid-grey belongs to the luminance; offsetting the colour differences
        // would tint the whole image.
        if (luminanceOnly) {
            ZoImage luminance = result.Plane(0);
            luminance += offset;
        } else {
            result += offset;
        }
    }

    Post(result, input, k, luminanceOnly, database, true, split);
}
