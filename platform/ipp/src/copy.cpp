/*
 * Copies a single-channel float rectangle between strided images after Check accepts the pointers,
 * size and steps; memmove copes with overlap within each call.
 */
#include <cstring>

#include "ipp_copy.h"
#include "ipp_rows.h"

using ipprows::Row;

IppStatus ippiCopy_32f_C1R(const Ipp32f* pSrc, int srcStep, Ipp32f* pDst, int dstStep, IppiSize roi) {
    if (IppStatus st = ipprows::Check({pSrc, pDst}, roi, {srcStep, dstStep})) return st;
    if (pSrc == pDst && srcStep == dstStep) return ippStsNoErr;
    const std::size_t rowBytes = (std::size_t)roi.width * sizeof(Ipp32f);
    // Unpadded rows form one block: width 10 and step 40 give one memmove of 40 × height bytes.
    if (srcStep == dstStep && (std::size_t)srcStep == rowBytes) {
        std::memmove(pDst, pSrc, rowBytes * (std::size_t)roi.height);
        return ippStsNoErr;
    }
    for (int y = 0; y < roi.height; ++y) std::memmove(Row(pDst, dstStep, y), Row(pSrc, srcStep, y), rowBytes);
    return ippStsNoErr;
}
