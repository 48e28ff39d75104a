// Walks two images of one size in the band and tile grid, handing each pair of
// tile views to a callback together with the band and tile indices.
#pragma once

#include "BandGrid.h"
#include "ZoImage.h"

namespace band_grid {

// onTile(int band, int tile, ZoImage& firstTile, ZoImage& secondTile). Tile 0 of
// a band comes first, so a callback can set up per-band state there. The views
// share the images' planes and live for one call of onTile only.
template <typename OnTile>
void ForEachTile(ZoImage& first, ZoImage& second, BandGrid const& grid, OnTile&& onTile) {
    IppiSize const bandSize{first.width, grid.bandRows};
    IppiSize const tileSize{first.width, kTileRows};
    for (int band = 0; band < grid.bandCount; ++band) {
        ZoImage firstBand;
        firstBand.Block(first, bandSize, band, grid.bandCount, 0);
        ZoImage secondBand;
        secondBand.Block(second, bandSize, band, grid.bandCount, 0);
        int const tiles = TileCount(firstBand.height);
        for (int tile = 0; tile < tiles; ++tile) {
            ZoImage firstTile;
            firstTile.Block(firstBand, tileSize, tile, tiles, 0);
            ZoImage secondTile;
            secondTile.Block(secondBand, tileSize, tile, tiles, 0);
            onTile(band, tile, firstTile, secondTile);
        }
    }
}

}  // namespace band_grid
