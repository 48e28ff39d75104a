/*
 * Thin forwarders between the sample types and IPP's one-channel routines. Allocation gives one
 * plane of 8-bit, 16-bit or float samples. Conversion widens integer samples to float, or narrows
 * float with a round mode. The C3P3 and P3C3 copies move three channels between one interleaved
 * buffer and three separate planes.
 */
#include "IppWrappers.h"

// IPP writes the row step in bytes through stepBytes. It can exceed width times the sample size,
// so rows must be reached through it.
unsigned char* IppiMalloc8(int width, int height, int* stepBytes) { return ippiMalloc_8u_C1(width, height, stepBytes); }
unsigned short* IppiMalloc16(int width, int height, int* stepBytes) {
    return ippiMalloc_16u_C1(width, height, stepBytes);
}
float* IppiMalloc32(int width, int height, int* stepBytes) { return ippiMalloc_32f_C1(width, height, stepBytes); }

IppStatus IppiConvert(unsigned char const* src, int srcStep, float* dst, int dstStep, IppiSize roi) {
    return ippiConvert_8u32f_C1R(src, srcStep, dst, dstStep, roi);
}
IppStatus IppiConvert(unsigned short const* src, int srcStep, float* dst, int dstStep, IppiSize roi) {
    return ippiConvert_16u32f_C1R(src, srcStep, dst, dstStep, roi);
}
// Float to float is a plain copy, so a caller can turn any sample type into float with this one
// name.
IppStatus IppiConvert(float const* src, int srcStep, float* dst, int dstStep, IppiSize roi) {
    return ippiCopy_32f_C1R(src, srcStep, dst, dstStep, roi);
}
IppStatus IppiConvert(float const* src, int srcStep, unsigned char* dst, int dstStep, IppiSize roi,
                      IppRoundMode mode) {
    return ippiConvert_32f8u_C1R(src, srcStep, dst, dstStep, roi, mode);
}
IppStatus IppiConvert(float const* src, int srcStep, unsigned short* dst, int dstStep, IppiSize roi,
                      IppRoundMode mode) {
    return ippiConvert_32f16u_C1R(src, srcStep, dst, dstStep, roi, mode);
}
// Exists so that a caller passing a round mode for every target type also finds a float overload.
IppStatus IppiConvert(float const* src, int srcStep, float* dst, int dstStep, IppiSize roi, IppRoundMode) {
    return ippiCopy_32f_C1R(src, srcStep, dst, dstStep, roi);
}

// Each interleaved source row is split into the three destination planes, which must all share the
// single row step dstStep.
IppStatus IppiCopyC3P3(unsigned char* src, int srcStep, unsigned char** dst, int dstStep, IppiSize roi) {
    return ippiCopy_8u_C3P3R(src, srcStep, dst, dstStep, roi);
}
IppStatus IppiCopyC3P3(unsigned short* src, int srcStep, unsigned short** dst, int dstStep, IppiSize roi) {
    return ippiCopy_16u_C3P3R(src, srcStep, dst, dstStep, roi);
}
IppStatus IppiCopyC3P3(float* src, int srcStep, float** dst, int dstStep, IppiSize roi) {
    return ippiCopy_32f_C3P3R(src, srcStep, dst, dstStep, roi);
}

// The reverse of the split: three planes that share srcStep are interleaved into one buffer.
IppStatus IppiCopyP3C3(unsigned char const* const* src, int srcStep, unsigned char* dst, int dstStep, IppiSize roi) {
    return ippiCopy_8u_P3C3R(src, srcStep, dst, dstStep, roi);
}
IppStatus IppiCopyP3C3(unsigned short const* const* src, int srcStep, unsigned short* dst, int dstStep,
                       IppiSize roi) {
    return ippiCopy_16u_P3C3R(src, srcStep, dst, dstStep, roi);
}
IppStatus IppiCopyP3C3(float const* const* src, int srcStep, float* dst, int dstStep, IppiSize roi) {
    return ippiCopy_32f_P3C3R(src, srcStep, dst, dstStep, roi);
}
