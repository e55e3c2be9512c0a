// Constants and globals shared by the numeric kernels.
#pragma once
#include <cfloat>

// The relative precision that rank decisions are measured against (Cholesky pivots,
// singular value thresholds, clean-up of tiny imaginary parts). It is a fixed 1e-12
// rather than the hardware epsilon: the complex element routines and the rank tests
// are tuned to that value, and 10000 * MachineEpsilon is the 1e-8 cut of the complex
// argument.
inline constexpr double MachineEpsilon = 1e-12;

// The hardware's epsilon, for convergence tests of iterative algorithms.
inline constexpr double kDoubleEpsilon = DBL_EPSILON;

// log(sqrt(2 pi)) and log(sqrt(pi)), the constants of the Gaussian and t log densities.
inline constexpr double kLogSqrt2Pi = 0.9189385332046728;
inline constexpr double kLogSqrtPi = 0.5723649429247001;

// Position of element (i, j), j <= i, of a symmetric matrix packed lower triangle by rows.
constexpr long PackedIndex(long i, long j) noexcept { return i * (i + 1) / 2 + j; }
constexpr long PackedSize(long n) noexcept { return n * (n + 1) / 2; }
// The position of element (i, j) in either order, and the element itself.
constexpr long SymmetricIndex(long i, long j) noexcept { return i >= j ? PackedIndex(i, j) : PackedIndex(j, i); }
constexpr double SymmetricElement(const double* packed, long i, long j) noexcept { return packed[SymmetricIndex(i, j)]; }
