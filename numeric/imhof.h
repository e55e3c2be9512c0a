// Distribution of quadratic forms in normal variables (Imhof's method) and the tail of
// the Nyblom stability statistic.
#pragma once
#include <cstdint>

// P(e'Ae <= x) for e iid N(0, 1) and A symmetric of the given order, stored packed
// (lower triangle by rows, element (i, j), j <= i, at i(i+1)/2 + j): the eigenvalues
// of A, then Imhof's integral. Missing when x or an element of A is missing.
double QuadFormDistribution(const double* packedA, std::int64_t order, double x);
// Upper integration limit for the diagonal form with the given values: Imhof's bound on
// the truncation error set to 1e-4, over the m values of size above 1e-4, plus 5/(m/2).
// 0 when no value is that large.
double QuadFormDiagonalLimit(const double* values, std::int64_t count);
// P(Σ d_i e_i² <= x): 0.5 - the Simpson integral of Imhof's integrand over [0, limit]
// times 1/(3π), the number of intervals doubled until two successive sums agree to
// 0.0009424777960769379 or the intervals pass 199998.
double QuadFormDiagonalImhof(double x, double limit, const double* values, std::int64_t count);
// The same for a diagonal in one call (limit from QuadFormDiagonalLimit).
double QuadFormDiagonalDistribution(const double* values, std::int64_t count, double x);
// P(L > x) for the limiting Nyblom statistic with the given number of components:
// L = Σ_k χ²_p,k / (k²π²), the integral of a squared p-dimensional Brownian bridge.
double NyblomTail(double x, std::int64_t components);
