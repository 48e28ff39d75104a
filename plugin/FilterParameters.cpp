#include "FilterParameters.h"

void SetDefaultParameters(FilterParameters& params) {
    params.scale1 = 1.0;
    params.scale2 = 1.0;
    params.scale3 = 1.0;
    params.scale4 = 1.0;
    params.scale5 = 1.0;
    params.kernelKind = 0;
    params.halfOffset = 0;
    params.lowPassGain = 1.0;
    params.luminosityMode = 1;
    params.intensity = 75.0;
}
