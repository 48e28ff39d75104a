#include "Decomposition.h"

#include <cmath>
#include <memory>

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
    ZoImage blur;
    std::unique_ptr<ZoImage[]> details(new ZoImage[levels]);
    // Every read of the source happens here, so destination may be the source.
    ZoImage working;
    working = source;

    for (int i = 0; i < levels; ++i) {
        if (IsRecursiveGaussian(kernelType))
            blur.Gaussian_IIR_Blur(working, static_cast<double>(kernels[i]->sigma));
        else
            blur.Filter_With_Pad(working, *kernels[i]);
        details[i] = working - blur;
        working = blur;
    }

    // NaN compares unequal and takes the product, which keeps it NaN.
    if (lowPassGain != 1.0f)
        destination = blur * lowPassGain;
    else
        destination = blur;
    // Finest level first, one rounded addition at a time.
    for (int i = 0; i < levels; ++i) {
        details[i] *= gains[i];
        destination += details[i];
    }
}
