// The recursive Gaussian of Young and van Vliet: a third-order recursion run
// forward and then backward along each row, with the Triggs-Sdika boundary
// step starting the backward run as if the row went on for ever with its
// last sample. Coefficients, state and boundary arithmetic are double; the
// samples stay float, the forward result included.
#pragma once

#include <ipptypes.h>

struct RecursiveGaussianCoefficients {
    double q;
    double b0, b1, b2, b3;
    double a1, a2, a3;
    double B;  // gain, 1 - (b1 + b2 + b3) / b0
    double S;  // a1 + a2 + a3; the steady states divide by 1 - S
    double forwardTaps[8];   // numerator then denominator, IIR layout
    double backwardTaps[8];
    double M[3][3];  // maps the last three forward results to the backward start

    explicit RecursiveGaussianCoefficients(double sigma);
};

// Blurs the size.height rows of size.width samples in place along the rows,
// one row after the other; row r starts r * step bytes after `plane`. A row of
// one sample is left as it is; a row of two is treated, like every row, as
// the row extended without end by its edge samples. Throws NO_MEMORY_ERROR
// when the filter states cannot be made.
void RecursiveGaussianRowByRow(float* plane, int step, IppiSize size,
                               RecursiveGaussianCoefficients const& c);
