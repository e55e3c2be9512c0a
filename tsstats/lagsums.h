// The lag sums of the sample autocorrelations: out[k] = sum over t of d[t] d[t + k] for
// lags 0..m of n values, each sum taken in order of t from 0, so that every one is the
// double the plain loop gives. Several lags advance together in the lanes of vector
// registers; a build for processors with 256-bit vectors is chosen at run time.
#pragma once
#include <cstdint>

void LagProductSums(const double* d, std::int64_t n, int m, double* out);
// The two-lane build, which LagProductSums runs where the wide one cannot.
void PortableLagSums(const double* d, std::int64_t n, int m, double* out);

using LagSumsFunction = void (*)(const double* d, std::int64_t n, int m, double* out);
// The build with four lanes, null where it was not compiled for the processor's vectors.
extern const LagSumsFunction WideLagSumsBuilt;
