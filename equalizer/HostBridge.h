// Moving a run's samples between the host's interleaved buffers and the float
// images, band by band and in tiles of ten rows.
#pragma once

#include "BandGrid.h"
#include "Dravolimex.h"
#include "ZoImage.h"

// RGB to luminance and two colour differences, and back. No offsets: the
// colour differences of a grey pixel are zero.
extern float const RGBtoYUV[3][4];
extern float const YUVtoRGB[3][4];

// Fills input from srcPixels, normalised to full scale 1.0; in luminance mode
// also fills result with the luminance form of the input.
void Pre(ZoImage& result, ZoImage& input, bool luminanceOnly, PS_Database& database);

// Writes result into dstPixels. When blend is set and k is below 1, the
// result is clamped to [0, 1] and mixed as result * k + input * (1 - k); the
// input image is scaled in place on the way.
void Post(ZoImage& result, ZoImage& input, float k, bool luminanceOnly, PS_Database& database, bool blend);

// The same three steps over a grid cut as asked; the forms above use the
// standard cut.
void Pre(ZoImage& result, ZoImage& input, bool luminanceOnly, PS_Database& database, band_grid::Split split);
void Post(ZoImage& result, ZoImage& input, float k, bool luminanceOnly, PS_Database& database, bool blend,
          band_grid::Split split);
void Dravolimex(PS_Database& database, Equalizer_Params& params, band_grid::Split split);
