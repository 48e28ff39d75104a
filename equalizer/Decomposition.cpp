#include "Decomposition.h"

#include <cmath>
#include <memory>
#include <utility>

float const vGaussianKernelStdBase[5] = {1.0f, 4.0f, 16.0f, 64.0f, 128.0f};

namespace {

constexpr int kLevels = 5;

bool IsRecursiveGaussian(Kernel::KERNEL_TYPE kind) { return kind == Kernel::GAUSSIAN; }

// The Gaussian levels run the recursive blur, which reads only the kernel's
// sigma: the kernel wraps no taps rather than sampling up to 897 of them.
std::unique_ptr<Kernel> MakeGaussianLevelKernel(float sigma) {
    int const radius = static_cast<int>(std::ceil(3.5f * sigma));
    std::unique_ptr<Kernel> kernel(new Kernel(nullptr, radius));
    kernel->sigma = static_cast<int>(sigma);
    return kernel;
}

// À-trous level i mixes each pixel with those 2^i away on either side.
std::unique_ptr<Kernel> MakeAtrousLevelKernel(int level) {
    return std::unique_ptr<Kernel>(new Kernel(Kernel::ATROUS, 1 << level, 0));
}

}  // namespace

void Dravolimex_Wrappwr(Dravolimex_WrapperParams& params) {
    Kernel::KERNEL_TYPE const kind = params.kernelType;
    ZoImage& source = *params.source;
    ZoImage& target = *params.target;
    ippInit();

    std::unique_ptr<Kernel> owned[kLevels];
    Kernel* kernels[kLevels];
    for (int i = 0; i < kLevels; ++i) {
        owned[i] = IsRecursiveGaussian(kind) ? MakeGaussianLevelKernel(vGaussianKernelStdBase[i])
                                             : MakeAtrousLevelKernel(i);
        kernels[i] = owned[i].get();
    }

    if (params.luminanceOnly) {
        ZoImage luminance = target.Plane(0);
        Dravolimex_Filter(luminance, luminance, kernels, params.gains, kLevels, kind,
                          params.lowPassGain);
        return;
    }
    for (int i = 0; i < target.nPlanes; ++i) {
        ZoImage destination = target.Plane(i);
        ZoImage plane = source.Plane(i);
        Dravolimex_Filter(destination, plane, kernels, params.gains, kLevels, kind,
                          params.lowPassGain);
    }
}

void Dravolimex_Filter(ZoImage& destination, ZoImage& source, Kernel** kernels, float const* gains,
                       int levels, Kernel::KERNEL_TYPE kernelType, float lowPassGain) {
    // Each level smooths the previous level's result: after a level the blur
    // becomes the next working image, so the two images trade places instead
    // of copying a plane.
    ZoImage first, second;
    ZoImage* working = &first;
    ZoImage* blur = &second;
    std::unique_ptr<ZoImage[]> details(new ZoImage[levels]);
    // Every read of the source happens here, so destination may be the source.
    *working = source;

    for (int i = 0; i < levels; ++i) {
        if (IsRecursiveGaussian(kernelType))
            blur->Gaussian_IIR_Blur(*working, static_cast<double>(kernels[i]->sigma));
        else
            blur->Filter_With_Pad(*working, *kernels[i]);
        details[i] = *working - *blur;
        std::swap(working, blur);
    }
    ZoImage const& base = *working;

    // NaN compares unequal and takes the product, which keeps it NaN.
    if (lowPassGain != 1.0f)
        destination = base * lowPassGain;
    else
        destination = base;
    // Finest level first, one rounded addition at a time.
    for (int i = 0; i < levels; ++i) {
        details[i] *= gains[i];
        destination += details[i];
    }
}
