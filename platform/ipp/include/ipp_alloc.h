// Aligned allocation of image planes and byte buffers.
//
// Every block starts on a 64-byte boundary. The row step of a plane is the
// row's bytes rounded up to a multiple of 64: a pure function of the width and
// the sample size, so buffers of equal width share one step and every row
// starts aligned. The allocators return null for an empty or overflowing
// request and when memory is exhausted; new memory is not cleared. Any of the
// three release functions accepts any block of this file, and null.
#pragma once

#include "ipptypes.h"

Ipp8u* ippiMalloc_8u_C1(int width, int height, int* pStepBytes);
Ipp16u* ippiMalloc_16u_C1(int width, int height, int* pStepBytes);
Ipp32f* ippiMalloc_32f_C1(int width, int height, int* pStepBytes);
Ipp32f* ippiMalloc_32f_C3(int width, int height, int* pStepBytes);
Ipp8u* ippsMalloc_8u(int length);
void* ippMalloc(int length);

void ippiFree(void* ptr);
void ippFree(void* ptr);
void ippsFree(void* ptr);

// ---- Test hooks (not IPP; for tests only) ---------------------------------
// Every call to one of the allocators above counts as one allocation,
// whatever its arguments.

// Makes the k-th allocation from now return null (k = 1: the next one); the
// allocations before and after it behave normally. k <= 0 disarms the hook.
void ippTestFailNthAllocation(int k);

// Blocks handed out by the allocators above and not yet released: lets tests
// check that an exception path leaks nothing.
long ippTestLiveBlocks();
