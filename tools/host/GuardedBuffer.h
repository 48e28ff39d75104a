// A pixel buffer as the host serves it: rows padded past the pixels, and
// guard bytes before and after, filled with a known pattern so that any
// write outside the pixels shows. The pixels are left for the host to fill.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ImageMemory.h"

namespace testhost {

class GuardedBuffer {
public:
    static constexpr unsigned char kPattern = 0xA5;

    GuardedBuffer(std::size_t rowPayload, std::int32_t rows, std::size_t padding, std::size_t guard);

    unsigned char* row(std::int32_t y) { return data() + static_cast<std::ptrdiff_t>(y) * rowBytes_; }
    const unsigned char* row(std::int32_t y) const {
        return data() + static_cast<std::ptrdiff_t>(y) * rowBytes_;
    }
    unsigned char* data() { return storage_.data() + guard_; }
    const unsigned char* data() const { return storage_.data() + guard_; }
    std::int32_t rowBytes() const { return static_cast<std::int32_t>(rowBytes_); }

    // True while no byte outside the pixels has changed.
    bool intact() const;
    // True when the buffer was made with these arguments.
    bool shaped(std::size_t rowPayload, std::int32_t rows, std::size_t padding, std::size_t guard) const {
        return rowPayload == rowPayload_ && rows == rows_ && padding == rowBytes_ - rowPayload_ && guard == guard_;
    }

private:
    std::size_t rowPayload_;
    std::size_t rowBytes_;
    std::int32_t rows_;
    std::size_t guard_;
    ImageBytes storage_;
};

}  // namespace testhost
