#pragma once

#include <span>

// The second-order sections of the mixer's filters and of the loudness
// measurement's K-weighting.
namespace kr::import {

struct BiquadCoefficients {
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a0 = 1.0;
    double a1 = 0.0;
    double a2 = 0.0;
};

// The direct form y[k] = (b0·x[k] + b1·x[k−1] + b2·x[k−2] − a1·y[k−1] −
// a2·y[k−2]) / a0 over the samples in order, in place, from silence. The
// arithmetic is in doubles and the feedback keeps the unrounded outputs; each
// output is stored as a float. Coefficients already divided by a0 pass a0 = 1,
// which divides exactly.
void run_biquad(std::span<float> samples, const BiquadCoefficients& c);

}  // namespace kr::import
