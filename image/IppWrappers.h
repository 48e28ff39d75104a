// One overloaded name per allocation, conversion and interleaving operation,
// keyed on the sample type, so that the host-buffer bridge can pick them by
// type. Each forwards its arguments unchanged to one IPP routine and returns
// its result.
#pragma once

#include <ipp.h>

unsigned char* IppiMalloc8(int width, int height, int* stepBytes);
unsigned short* IppiMalloc16(int width, int height, int* stepBytes);
float* IppiMalloc32(int width, int height, int* stepBytes);

IppStatus IppiConvert(unsigned char const* src, int srcStep, float* dst, int dstStep, IppiSize roi);
IppStatus IppiConvert(unsigned short const* src, int srcStep, float* dst, int dstStep, IppiSize roi);
IppStatus IppiConvert(float const* src, int srcStep, float* dst, int dstStep, IppiSize roi);
IppStatus IppiConvert(float const* src, int srcStep, unsigned char* dst, int dstStep, IppiSize roi,
                      IppRoundMode mode);
IppStatus IppiConvert(float const* src, int srcStep, unsigned short* dst, int dstStep, IppiSize roi,
                      IppRoundMode mode);
// A float-to-float copy: the round mode is not used.
IppStatus IppiConvert(float const* src, int srcStep, float* dst, int dstStep, IppiSize roi, IppRoundMode mode);

IppStatus IppiCopyC3P3(unsigned char* src, int srcStep, unsigned char** dst, int dstStep, IppiSize roi);
IppStatus IppiCopyC3P3(unsigned short* src, int srcStep, unsigned short** dst, int dstStep, IppiSize roi);
IppStatus IppiCopyC3P3(float* src, int srcStep, float** dst, int dstStep, IppiSize roi);

IppStatus IppiCopyP3C3(unsigned char const* const* src, int srcStep, unsigned char* dst, int dstStep, IppiSize roi);
IppStatus IppiCopyP3C3(unsigned short const* const* src, int srcStep, unsigned short* dst, int dstStep,
                       IppiSize roi);
IppStatus IppiCopyP3C3(float const* const* src, int srcStep, float* dst, int dstStep, IppiSize roi);
