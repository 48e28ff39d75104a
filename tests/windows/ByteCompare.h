// Byte comparison that names the first differing offset, so a failure points
// at the field that went wrong instead of dumping hundreds of bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <string>

inline ::testing::AssertionResult SameBytes(const std::string& expected, const void* data, std::size_t size)
{
    const auto* actual = static_cast<const unsigned char*>(data);
    const std::size_t common = expected.size() < size ? expected.size() : size;
    for (std::size_t i = 0; i < common; ++i) {
        const auto want = static_cast<unsigned char>(expected[i]);
        if (actual[i] != want) {
            char message[96];
            std::snprintf(message, sizeof message, "first difference at offset %zu: 0x%02X, expected 0x%02X", i,
                          actual[i], want);
            return ::testing::AssertionFailure() << message;
        }
    }
    if (size != expected.size())
        return ::testing::AssertionFailure() << size << " bytes, expected " << expected.size();
    return ::testing::AssertionSuccess();
}
