/*
 * Evaluates smoothing kernels at a scaled distance u, and supplies the divisors and a
 * rule-of-thumb bandwidth that go with them. The functions keep no state between calls.
 */
#include "tsstats/kernels.h"

#include <cmath>

namespace tsstats {

double KernelValue(int type, double u) {
    const double a = std::fabs(u);
    switch (type) {
        case kEpanechnikov: return a < 1.0 ? 1.0 - u * u : 0.0;
        case kTriangular: return a < 1.0 ? 1.0 - a : 0.0;
        case kGaussian: return std::exp(-0.5 * u * u);
        case kLogistic: {
            // e^u / (1 + e^u)^2, written with e^-|u| so that large |u| cannot overflow.
            const double e = std::exp(-a);
            return e / ((1.0 + e) * (1.0 + e));
        }
        case kFlat: return a < 1.0 ? 0.5 : 0.0;
        case kParzen:
            // The two cubic pieces meet at |u| = 0.5, where both give 1/3.
            if (a < 0.5) return 1.3333333333333333 - 8.0 * u * u * (1.0 - a);
            return a < 1.0 ? 2.6666666666666665 * (1.0 - a) * (1.0 - a) * (1.0 - a) : 0.0;
        default: return 0.0;
    }
}

double KernelIntegral(int type) {
    switch (type) {
        case kEpanechnikov: return 1.3333333333333333;
        case kGaussian: return 2.5066282746310007;
        // The flat kernel, for one, needs no divisor: 0.5 over a width of 2 is already 1.
        default: return 1.0;
    }
}

double DefaultBandwidth(std::int64_t n, double q01, double q25, double q75, double q99) {
    const double scale = std::pow(static_cast<double>(n), -0.2);
    // With n = 32 the scale is 0.5, so an interquartile range of 2 gives 0.79. Tied quartiles fall
    // through to the outer fractiles.
    if (q75 - q25 > 0) return scale * (q75 - q25) * 0.79;
    if (q99 - q01 > 0) return scale * (q99 - q01) * 0.2;
    return 1.0;
}

}  // namespace tsstats
