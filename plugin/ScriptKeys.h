// The scripting keys of the filter's settings.
#pragma once

#include "HostRecords.h"

// A four-character code: the first character in the most significant byte.
constexpr DescriptorKeyID FourCharCode(const char (&code)[5]) {
    return (DescriptorKeyID(static_cast<unsigned char>(code[0])) << 24) |
           (DescriptorKeyID(static_cast<unsigned char>(code[1])) << 16) |
           (DescriptorKeyID(static_cast<unsigned char>(code[2])) << 8) |
           DescriptorKeyID(static_cast<unsigned char>(code[3]));
}

constexpr DescriptorKeyID keyLuminosityMode = FourCharCode("LmMo");
constexpr DescriptorKeyID keyScale1 = FourCharCode("ScV1");
constexpr DescriptorKeyID keyScale2 = FourCharCode("ScV2");
constexpr DescriptorKeyID keyScale3 = FourCharCode("ScV3");
constexpr DescriptorKeyID keyScale4 = FourCharCode("ScV4");
constexpr DescriptorKeyID keyScale5 = FourCharCode("ScV5");
constexpr DescriptorKeyID keyKernelKind = FourCharCode("KERN");
constexpr DescriptorKeyID keyHalfOffset = FourCharCode("Half");
constexpr DescriptorKeyID keyLowPassGain = FourCharCode("LPFF");
constexpr DescriptorKeyID keyIntensity = FourCharCode("Ints");

// The list handed to the host's reader: every key, then 0.
constexpr int kScriptKeyCount = 10;
constexpr DescriptorKeyID kScriptKeyList[kScriptKeyCount + 1] = {
    keyLuminosityMode, keyScale1, keyScale2,      keyScale3,      keyScale4, keyScale5,
    keyKernelKind,     keyHalfOffset, keyLowPassGain, keyIntensity, 0};
