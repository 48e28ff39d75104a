// The lane kernel of the recursive Gaussian, compiled once per instruction set
// (see RecursiveGaussianLanes.cpp). Included inside an anonymous namespace
// with LANE_TARGET set to the function attribute of that instruction set, so
// that every translation unit keeps its own copy.
//
// A vector holds LANE_WIDTH lanes; a block is LANE_WIDTH * G lanes: float
// samples laid out contiguously, sample k of the block `stride` bytes after
// sample k - 1.

typedef double LaneD __attribute__((vector_size(8 * LANE_WIDTH)));
typedef float LaneF __attribute__((vector_size(4 * LANE_WIDTH)));

LANE_TARGET inline LaneD Splat(double v) {
    LaneD r;
    for (int i = 0; i < LANE_WIDTH; ++i) r[i] = v;
    return r;
}

LANE_TARGET inline LaneD LoadLanes(float const* p) {
    LaneF f;
    __builtin_memcpy(&f, p, sizeof f);
    return __builtin_convertvector(f, LaneD);
}

// Rounds to float as a scalar store of the double would.
LANE_TARGET inline void StoreLanes(float* p, LaneD v) {
    LaneF const f = __builtin_convertvector(v, LaneF);
    __builtin_memcpy(p, &f, sizeof f);
}

// The coefficients splatted across the lanes once per call.
struct LaneConstants {
    LaneD fb0, fb1, fb2, fb3, fa1, fa2, fa3;  // forward IIR taps, normalised
    LaneD bb0, bb1, bb2, bb3, ba1, ba2, ba3;  // backward IIR taps, normalised
    LaneD a1, a2, a3, a2PlusA3, S, oneMinusS, B2;
    LaneD M[3][3];
};

LANE_TARGET inline void MakeLaneConstants(RecursiveGaussianCoefficients const& c, LaneConstants& k) {
    // The IIR state divides every tap by a0 when it is made.
    double const* f = c.forwardTaps;
    double const* b = c.backwardTaps;
    k.fb0 = Splat(f[0] / f[4]);
    k.fb1 = Splat(f[1] / f[4]);
    k.fb2 = Splat(f[2] / f[4]);
    k.fb3 = Splat(f[3] / f[4]);
    k.fa1 = Splat(f[5] / f[4]);
    k.fa2 = Splat(f[6] / f[4]);
    k.fa3 = Splat(f[7] / f[4]);
    k.bb0 = Splat(b[0] / b[4]);
    k.bb1 = Splat(b[1] / b[4]);
    k.bb2 = Splat(b[2] / b[4]);
    k.bb3 = Splat(b[3] / b[4]);
    k.ba1 = Splat(b[5] / b[4]);
    k.ba2 = Splat(b[6] / b[4]);
    k.ba3 = Splat(b[7] / b[4]);
    k.a1 = Splat(c.a1);
    k.a2 = Splat(c.a2);
    k.a3 = Splat(c.a3);
    k.a2PlusA3 = Splat(c.a2 + c.a3);
    k.S = Splat(c.S);
    k.oneMinusS = Splat(1.0 - c.S);
    k.B2 = Splat(c.B * c.B);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) k.M[i][j] = Splat(c.M[i][j]);
}

template <int G>
LANE_TARGET inline void FilterLaneBlock(float* base, std::ptrdiff_t stride, int n, LaneConstants const& c) {
    auto at = [base, stride](int k) {
        return reinterpret_cast<float*>(reinterpret_cast<char*>(base) + k * stride);
    };
    LaneD d1[G], d2[G], d3[G], last[G];

    // Forward: start from the state an endless run of the first sample leaves.
        #pragma GCC unroll 8
    for (int g = 0; g < G; ++g) {
        LaneD const u0 = LoadLanes(at(0) + LANE_WIDTH * g) / c.oneMinusS;
        d1[g] = c.S * u0;
        d2[g] = c.a2PlusA3 * u0;
        d3[g] = c.a3 * u0;
        last[g] = LoadLanes(at(n - 1) + LANE_WIDTH * g);
    }
    for (int k = 0; k < n; ++k) {
        float* p = at(k);
        #pragma GCC unroll 8
    for (int g = 0; g < G; ++g) {
            LaneD const x = LoadLanes(p + LANE_WIDTH * g);
            LaneD const y = c.fb0 * x + d1[g];
            d1[g] = c.fb1 * x - c.fa1 * y + d2[g];
            d2[g] = c.fb2 * x - c.fa2 * y + d3[g];
            d3[g] = c.fb3 * x - c.fa3 * y;
            StoreLanes(p + LANE_WIDTH * g, y);
        }
    }

    // Boundary: the backward pass's values at and beyond the last sample.
        #pragma GCC unroll 8
    for (int g = 0; g < G; ++g) {
        LaneD const uPlus = last[g] / c.oneMinusS;
        LaneD const vPlus = uPlus / c.oneMinusS;
        LaneD const e0 = LoadLanes(at(n - 1) + LANE_WIDTH * g) - uPlus;
        LaneD const e1 = LoadLanes(at(n - 2) + LANE_WIDTH * g) - uPlus;
        LaneD const e2 = LoadLanes(at(n - 3) + LANE_WIDTH * g) - uPlus;
        LaneD z[3];
        for (int i = 0; i < 3; ++i) {
            LaneD const s = c.M[i][0] * e0 + c.M[i][1] * e1 + c.M[i][2] * e2 + vPlus;
            z[i] = c.B2 * s;
        }
        StoreLanes(at(n - 1) + LANE_WIDTH * g, z[0]);
        d1[g] = c.a1 * z[0] + c.a2 * z[1] + c.a3 * z[2];
        d2[g] = c.a2 * z[0] + c.a3 * z[1];
        d3[g] = c.a3 * z[0];
    }

    // Backward over the samples before the last.
    for (int k = n - 2; k >= 0; --k) {
        float* p = at(k);
        #pragma GCC unroll 8
    for (int g = 0; g < G; ++g) {
            LaneD const x = LoadLanes(p + LANE_WIDTH * g);
            LaneD const y = c.bb0 * x + d1[g];
            d1[g] = c.bb1 * x - c.ba1 * y + d2[g];
            d2[g] = c.bb2 * x - c.ba2 * y + d3[g];
            d3[g] = c.bb3 * x - c.ba3 * y;
            StoreLanes(p + LANE_WIDTH * g, y);
        }
    }
}

// Four rows of four samples, transposed through registers: sample k + j of
// row i goes to lane i of block sample k + j.
LANE_TARGET inline void GatherFour(float const* const* rows, int k, float* block, int lanes) {
    __m128 r0 = _mm_loadu_ps(rows[0] + k), r1 = _mm_loadu_ps(rows[1] + k);
    __m128 r2 = _mm_loadu_ps(rows[2] + k), r3 = _mm_loadu_ps(rows[3] + k);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    _mm_storeu_ps(block + (k + 0) * lanes, r0);
    _mm_storeu_ps(block + (k + 1) * lanes, r1);
    _mm_storeu_ps(block + (k + 2) * lanes, r2);
    _mm_storeu_ps(block + (k + 3) * lanes, r3);
}

LANE_TARGET inline void ScatterFour(float const* block, int lanes, int k, float* const* rows) {
    __m128 r0 = _mm_loadu_ps(block + (k + 0) * lanes), r1 = _mm_loadu_ps(block + (k + 1) * lanes);
    __m128 r2 = _mm_loadu_ps(block + (k + 2) * lanes), r3 = _mm_loadu_ps(block + (k + 3) * lanes);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    _mm_storeu_ps(rows[0] + k, r0);
    _mm_storeu_ps(rows[1] + k, r1);
    _mm_storeu_ps(rows[2] + k, r2);
    _mm_storeu_ps(rows[3] + k, r3);
}

// Lines that are not contiguous lanes (rows, and the last columns of a plane)
// are copied into a lane-major block, filtered there and copied back. Lanes
// beyond the last line repeat it and are not copied back.
template <int G>
LANE_TARGET void FilterGatheredLines(float* first, std::ptrdiff_t lineStride, std::ptrdiff_t sampleStride,
                                     int lines, int n, float* block, LaneConstants const& c) {
    constexpr int kLanes = LANE_WIDTH * G;
    auto sample = [&](int line, int k) {
        return reinterpret_cast<float*>(reinterpret_cast<char*>(first) + line * lineStride + k * sampleStride);
    };
    bool const rows = sampleStride == sizeof(float);
    for (int line0 = 0; line0 < lines; line0 += kLanes) {
        int const here = lines - line0 < kLanes ? lines - line0 : kLanes;
        float* line[kLanes];
        for (int l = 0; l < kLanes; ++l) line[l] = sample(line0 + (l < here ? l : here - 1), 0);
        if (rows) {
            int const whole = n - n % 4;
            for (int l = 0; l < kLanes; l += 4) {
                for (int k = 0; k < whole; k += 4) GatherFour(line + l, k, block + l, kLanes);
                for (int i = 0; i < 4; ++i)
                    for (int k = whole; k < n; ++k) block[k * kLanes + l + i] = line[l + i][k];
            }
        } else {
            for (int l = 0; l < kLanes; ++l)
                for (int k = 0; k < n; ++k) block[k * kLanes + l] = *sample(line0 + (l < here ? l : here - 1), k);
        }
        FilterLaneBlock<G>(block, kLanes * sizeof(float), n, c);
        if (rows) {
            int const whole = n - n % 4;
            int l = 0;
            for (; l + 4 <= here; l += 4) {
                for (int k = 0; k < whole; k += 4) ScatterFour(block + l, kLanes, k, line + l);
                for (int i = 0; i < 4; ++i)
                    for (int k = whole; k < n; ++k) line[l + i][k] = block[k * kLanes + l + i];
            }
            for (; l < here; ++l)
                for (int k = 0; k < n; ++k) line[l][k] = block[k * kLanes + l];
        } else {
            for (int l = 0; l < here; ++l)
                for (int k = 0; k < n; ++k) *sample(line0 + l, k) = block[k * kLanes + l];
        }
    }
}

template <int G>
LANE_TARGET void FilterRowsWithLanes(float* plane, int step, int width, int height,
                                     RecursiveGaussianCoefficients const& coefficients, float* block) {
    LaneConstants c;
    MakeLaneConstants(coefficients, c);
    FilterGatheredLines<G>(plane, step, sizeof(float), height, width, block, c);
}

template <int G>
LANE_TARGET void FilterColumnsWithLanes(float* plane, int step, int width, int height,
                                        RecursiveGaussianCoefficients const& coefficients, float* block) {
    LaneConstants c;
    MakeLaneConstants(coefficients, c);
    constexpr int kLanes = LANE_WIDTH * G;
    int x = 0;
    for (; x + kLanes <= width; x += kLanes) FilterLaneBlock<G>(plane + x, step, height, c);
    if (x < width) FilterGatheredLines<G>(plane + x, sizeof(float), step, width - x, height, block, c);
}
