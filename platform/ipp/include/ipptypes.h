// Basic types, status codes and enumerations of our IPP layer.
#pragma once

#include <cstddef>
#include <cstdint>

typedef std::uint8_t Ipp8u;
typedef std::uint16_t Ipp16u;
typedef std::int16_t Ipp16s;
typedef std::int32_t Ipp32s;
typedef std::uint32_t Ipp32u;
typedef float Ipp32f;
typedef double Ipp64f;

struct IppiSize {
    int width;
    int height;
};

// 0 is success, negative is an error (nothing was written), positive is a
// warning (the work was done). A distinct enum type so that it can be thrown
// and caught by type.
enum IppStatus : int {
    ippStsBorderErr = -225,
    ippStsMaskSizeErr = -33,
    ippStsThresholdErr = -18,
    ippStsStepErr = -14,
    ippStsDataTypeErr = -12,
    ippStsDivByZeroErr = -10,
    ippStsMemAllocErr = -9,
    ippStsNullPtrErr = -8,
    ippStsSizeErr = -6,
    ippStsBadArgErr = -5,
    ippStsNoErr = 0,
    ippStsSqrtNegArg = 3,
    ippStsDivByZero = 6,
    ippStsLnZeroArg = 7,
    ippStsLnNegArg = 8,
};

enum IppRoundMode : int {
    ippRndZero = 0,
    ippRndNear = 1,
    ippRndFinancial = 2,
};

// Sample type codes that buffer-size queries and filter setups are given.
enum IppDataType : int {
    ipp8u = 1,
    ipp16u = 4,
    ipp32f = 13,
};

enum IppiBorderType : int {
    ippBorderConst = 0,
    ippBorderRepl = 1,
    ippBorderMirror = 3,
    ippBorderInMem = 6,
};

// Selects the code paths for this processor. Our layer picks its paths when
// it first runs, so this only reports success.
IppStatus ippInit();
