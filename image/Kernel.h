// One-dimensional symmetric filter kernel of 2 * radius + 1 taps.
#pragma once

struct Kernel {
    enum KERNEL_TYPE : int {
        ATROUS = 0,
        GAUSSIAN = 1,
    };

    int radius;
    int size;
    int sigma;
    // The taps are size floats. The destructor deletes them only when ownsTaps is set, which it is
    // not for taps the caller passed in.
    float* pTaps;
    bool ownsTaps;

    Kernel(KERNEL_TYPE type, int radius, int sigma);
    Kernel(float* taps, int radius);
    ~Kernel();

    // A copy would delete the same owned taps twice.
    Kernel(Kernel const&) = delete;
    Kernel& operator=(Kernel const&) = delete;
};
