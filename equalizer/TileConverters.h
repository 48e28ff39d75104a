// Moving one tile of at most ten rows between the host's interleaved rows and
// the float planes of a tile view. Only sample types change here: scaling and
// colour transforms belong to the caller.
//
// Arguments: the tile; three band temporaries of width x 10 host samples and
// their row steps; the host pointer of the tile's first row and the host row
// bytes. One-plane tiles and the 32-bit three-plane path leave the
// temporaries alone.
#pragma once

#include "ZoImage.h"

void FromPS8(ZoImage& tile, void** temporaries, int* temporarySteps, void* host, int hostRowBytes);
void FromPS16(ZoImage& tile, void** temporaries, int* temporarySteps, void* host, int hostRowBytes);
void FromPS32(ZoImage& tile, void** temporaries, int* temporarySteps, void* host, int hostRowBytes);
void ToPS8(ZoImage& tile, void** temporaries, int* temporarySteps, void* host, int hostRowBytes);
void ToPS16(ZoImage& tile, void** temporaries, int* temporarySteps, void* host, int hostRowBytes);
void ToPS32(ZoImage& tile, void** temporaries, int* temporarySteps, void* host, int hostRowBytes);
