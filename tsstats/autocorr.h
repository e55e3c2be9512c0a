// Serial-correlation kernels over one series and an entry range: sample autocorrelations
// and autocovariances (Yule-Walker), partial and inverse autocorrelations, the same by
// Burg's method, and the Ljung-Box Q statistic.
//
// Values are addressed by entry. An entry is usable when the range's mask (if any) keeps it
// and its value is not missing; unusable entries keep their place in time as zero
// deviations, so lags count entries, not usable observations. Output arrays hold lags 0..m
// and belong to the caller; optional outputs are null when not wanted. The kernels keep no
// state and never touch the workspace.
#pragma once
#include <cstdint>

#include "core/entryrange.h"

// Yule-Walker route: r[0..m] (r[0] = 1), with partial and inverse autocorrelations when
// their arrays are given; with covariances the r and inverse outputs become autocovariances
// (divisor: the usable count) and inverse autocovariances, the partials stay correlations.
// *usable receives the usable count. Returns 0 when the deviations have a zero sum of
// squares (r = 1, 0, 0, ...; optional outputs untouched), else 1.
int ComputeAutocorrelations(const EntryArray<double>& x, const EntryRange& range, int m, bool centre,
                            double* acf, double* pacf, double* iacf, bool covariances, std::int64_t* usable);

// The centred autocorrelations r[0..m] of a block of n values (missing values are zero
// deviations) whose count of valid values and their sum, taken in order, are known: the
// same numbers ComputeAutocorrelations gives over a range without mask or weights that
// covers the block. Returns 0 when the deviations have a zero sum of squares.
int BlockAutocorrelations(const double* x, std::int64_t n, std::int64_t count, double sum, int m, double* acf);

// Partial autocorrelations of lags 0..m from autocorrelations r[0..m] (r[0] = 1), through one
// Cholesky inverse of the order-m Toeplitz matrix.
void PartialAutocorrelations(const double* r, int m, double* out);

// Inverse autocorrelations of lags 0..m from r[0..m], through the order-m autoregression;
// with covariances, scaled by the innovation variance of that autoregression (c0 the lag-0
// autocovariance).
void InverseAutocorrelations(const double* r, int m, double* out, bool covariances, double c0);

// Burg's method: the reflection coefficients are the partial autocorrelations, the
// autocorrelations are those the fitted autoregressions imply. Without covariances r[0] is
// left as the variance (a caller showing correlations sets it to 1). A constant series
// gives warning 1407, unit-vector outputs and 0.
int BurgAutocorrelations(const EntryArray<double>& x, const EntryRange& range, int m, bool centre,
                         double* acf, double* pacf, double* iacf, bool covariances, std::int64_t* usable);

// Ljung-Box Q over lags first..last of r (r points at lag 0; negative lags allowed):
// n (n + 2) sum r[k]^2 / (n - |k|). *significance (may be null) receives the chi-squared tail
// with (last - first + 1) - fitted degrees of freedom, 0 when they are not positive.
double LjungBoxQ(const double* r, int first, int last, std::int64_t n, std::int64_t fitted, double* significance);
