// The host's pixel buffers: any byte written outside the pixels shows, every
// pixel may be written.
#include <gtest/gtest.h>

#include <cstring>

#include "GuardedBuffer.h"

namespace {

using testhost::GuardedBuffer;

constexpr std::size_t kPayload = 5, kPadding = 3, kGuard = 4;
constexpr std::int32_t kRows = 3;

TEST(GuardedBuffer, WritingEveryPixelKeepsItIntact) {
    GuardedBuffer buffer(kPayload, kRows, kPadding, kGuard);
    EXPECT_EQ(buffer.rowBytes(), static_cast<std::int32_t>(kPayload + kPadding));
    for (std::int32_t y = 0; y < kRows; ++y) std::memset(buffer.row(y), 0x11 * (y + 1), kPayload);
    EXPECT_TRUE(buffer.intact());
    EXPECT_EQ(buffer.row(2)[kPayload - 1], 0x33);
}

// Byte offsets from the start of the pixels: the guard before them, the
// padding after each row, and the guard after the last row.
class WriteOutside : public ::testing::TestWithParam<std::ptrdiff_t> {};

TEST_P(WriteOutside, Shows) {
    GuardedBuffer buffer(kPayload, kRows, kPadding, kGuard);
    for (std::int32_t y = 0; y < kRows; ++y) std::memset(buffer.row(y), 0, kPayload);
    buffer.data()[GetParam()] ^= 1;
    EXPECT_FALSE(buffer.intact());
}

INSTANTIATE_TEST_SUITE_P(Offsets, WriteOutside,
                         ::testing::Values(-4, -1, 5, 7, 13, 21, 23, 24, 27));

}  // namespace
