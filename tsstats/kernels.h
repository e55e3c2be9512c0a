// The smoothing kernels of the density and nonparametric-regression instructions and
// their default bandwidth.
#pragma once
#include <cstdint>

namespace tsstats {

// Kernel numbers, in the order of the TYPE choice.
enum KernelType { kEpanechnikov = 1, kTriangular, kGaussian, kLogistic, kFlat, kParzen, kHistogram };

// K(u), unnormalised; 0 for |u| >= 1 except the Gaussian and logistic kernels.
double KernelValue(int type, double u);
// The integral of K: the divisor that makes a kernel sum a density.
double KernelIntegral(int type);

// 0.79 IQR n^-0.2, else 0.2 (q99 - q01) n^-0.2, else 1, from the fractiles of n values.
double DefaultBandwidth(std::int64_t n, double q01, double q25, double q75, double q99);

}  // namespace tsstats
