// Whole-image converters between the host's interleaved buffers and float
// images, and the tile iterator over the run's band and tile grid. Samples
// keep their integer values (0 to 255 or 0 to 65535); nothing is scaled and
// no colour is transformed.
#pragma once

#include "Dravolimex.h"
#include "ZoImage.h"

// Reads the whole input buffer into a new image of the database's size and
// plane count (1 or 3); the caller deletes it. Throws std::invalid_argument
// for a buffer description it cannot read safely (plane count other than 1
// or 3, unknown depth, empty size, rows shorter than a pixel row or not
// starting on whole samples) and
// NO_MEMORY_ERROR when memory runs out.
ZoImage* ConvertFromPS(PS_Database& database);

// Writes the image into the output buffer: 8-bit and 16-bit samples are
// truncated toward zero and saturated. The image must have the database's
// plane count (1 or 3) and fit inside its width and height.
void ConvertToPS(ZoImage const& image, PS_Database& database);

// Hands every pair of matching ten-row tiles of the two images to the
// callback, band by band, top to bottom, in the grid that the run uses. The
// grid comes from the first image; the second must have the same size.
void DoMP(ZoImage& first, ZoImage& second, void (*callback)(ZoImage&, ZoImage&, void*),
          void* context);
