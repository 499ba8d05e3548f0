/*
 * Filters samples in place with two past inputs and outputs held in local doubles, so nothing
 * carries over from one call to the next.
 */
#include "import/biquad.h"

namespace kr::import {

void run_biquad(std::span<float> samples, const BiquadCoefficients& c) {
    double x1 = 0.0;
    double x2 = 0.0;
    double y1 = 0.0;
    double y2 = 0.0;
    for (float& sample : samples) {
        const double x = sample;
        const double y = (c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2) / c.a0;
        // The older value moves first; otherwise x2 would just repeat x1.
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        sample = static_cast<float>(y);
    }
}

}  // namespace kr::import
