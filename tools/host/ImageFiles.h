// Image files the host program reads and writes: binary PGM and PPM with 8-
// or 16-bit samples, and PFM with 32-bit floats; one plane or three.
#pragma once

#include <cstdint>
#include <string>

#include "TestHost.h"

namespace testhost {

struct ImageFile {
    enum class Format { Pnm, Pfm };
    Format format = Format::Pnm;
    std::int32_t maxValue = 255;  // PGM and PPM only
    HostImage image;              // at the host's scale (16-bit: 0..32768)
};

// Throws std::runtime_error naming the file and what is wrong with it. The
// reader takes only the pixel data the header announces; the writer replaces
// `path` only once the whole file is written, and leaves it as it was when
// the write fails.
ImageFile ReadImageFile(std::string const& path);
void WriteImageFile(std::string const& path, ImageFile const& file);

// The message for an image too large for the memory at hand.
std::string NotEnoughMemory(std::int64_t width, std::int64_t height);

// The host's scales: 8-bit samples span 0..255 and 16-bit samples 0..32768,
// whatever the file's maximum value. Rounded to nearest; the way back
// saturates at the file's maximum.
std::uint16_t FileToHost(std::uint32_t value, std::uint32_t maxValue);
std::uint32_t HostToFile(std::uint32_t sample, std::uint32_t maxValue);

}  // namespace testhost
