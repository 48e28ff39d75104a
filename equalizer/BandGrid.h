// The band and tile grid in which a run moves samples between the host's
// buffers and the float images.
//
// An image of fewer than 200 rows is one band; a taller one is four bands of
// ceil(height / 4) rows, the last band taking what remains. Every band is
// walked in tiles of ten rows, the last tile taking what remains. Bands and
// tiles are band views of the images (ZoImage::Block with overlap 0), so the
// grid numbers here are the ones handed to Block.
//
// The ceilings are taken in integers: for every height below 2^24 they equal
// the single-precision ceilings that the band and tile counts were first
// defined with, and they stay exact for the taller images that a host's
// 32-bit coordinates can describe, where single precision would not.
#pragma once

namespace band_grid {

constexpr int kTileRows = 10;
constexpr int kSingleBandBelowRows = 200;
constexpr int kTallImageBands = 4;

// How an image is cut into bands. Tests force a single band to check that the
// cut changes nothing in the result.
enum class Split { Standard, SingleBand };

inline int CeilDiv(int numerator, int denominator) { return (numerator + denominator - 1) / denominator; }

struct BandGrid {
    int height;     // rows of the whole image
    int bandCount;  // 1 or 4
    int bandRows;   // rows of every band but the last

    int BandFirstRow(int band) const { return band * bandRows; }
    int BandHeight(int band) const {
        return band == bandCount - 1 ? height - (bandCount - 1) * bandRows : bandRows;
    }
};

inline BandGrid MakeBandGrid(int height, Split split = Split::Standard) {
    int const count =
        (split == Split::SingleBand || height < kSingleBandBelowRows) ? 1 : kTallImageBands;
    return BandGrid{height, count, CeilDiv(height, count)};
}

// Tiles of one band of bandHeight rows: every tile has kTileRows rows but the
// last, which has from 1 to kTileRows.
inline int TileCount(int bandHeight) { return CeilDiv(bandHeight, kTileRows); }
inline int TileHeight(int bandHeight, int tile) {
    return tile == TileCount(bandHeight) - 1 ? bandHeight - tile * kTileRows : kTileRows;
}

}  // namespace band_grid
