// Probability distributions: normal, t, chi-square, F, Poisson, negative binomial and
// the densities and distribution functions of a few more families.
//
// Every function returns MissingValue (core/missing.h) for a missing argument and for
// arguments outside its domain; none of them raises an error. Tails are computed
// directly (never as 1 - p), so small probabilities keep their relative accuracy down
// to the smallest doubles.
#pragma once
#include <cstdint>

// Φ(x) into *lower and Φ(-|x|), the probability beyond |x|, into *tail (either may be null).
void NormalCdf(double x, double* lower, double* tail);
// For x < -5: Φ(x) and the tail (the same number) and the hazard φ(x)/Φ(x), from the
// continued fraction of the Mills ratio; valid (if slower) for any x.
void NormalTailSeries(double x, double* distribution, double* tail, double* hazard);
// φ(x).
double NormalDensity(double x);
// Φ⁻¹(p); missing unless 1e-16 < p < 1.
double InverseNormal(double p);
// P(X <= x, Y <= y) for standard normals with correlation rho in [-1, 1].
double BivariateNormalCdf(double x, double y, double rho);
// λ = φ(x)/Φ(x) and its derivative -(λ + x)λ; either output may be null. Both outputs
// are missing when x is null or missing.
void MillsRatio(const double* x, double* ratio, double* derivative);

// Student t.
double TDensity(double x, double degrees);
// Two-tailed significance P(|T| > |x|) = I(ν/(ν + x²); ν/2, 1/2).
double TTail(double x, double degrees);
// The two-tailed critical value: the t >= 0 with TTail(t) = p. 0 for p = 1; missing for
// p <= 0 (the value is infinite), p > 1 or degrees <= 0.
double InverseTTail(double p, double degrees);
// Non-central t distribution function and log density.
double NoncentralTCdf(double x, double degrees, double noncentrality);
double NoncentralTLogDensity(double x, double degrees, double noncentrality);

// Chi-square.
double ChiSquareTail(double x, double degrees);     // Q(ν/2, x/2); missing unless x >= 0, ν > 0
double ChiSquareDensity(double x, double degrees);  // missing unless both are positive
// Inverse of the upper tail: 0 for p = 1, missing for p <= 0, p > 1 or degrees <= 0.
double InverseChiSquare(double p, double degrees);
// Non-central chi-square distribution function; 0 at x = 0; missing for x < 0,
// non-centrality < 0 or degrees < 1.
double NoncentralChiSquare(double x, std::int64_t degrees, double noncentrality);
// The distribution function and the density at x, found together (both missing where the
// distribution function is).
struct NoncentralChiSquareValues {
    double distribution;
    double density;
};
NoncentralChiSquareValues NoncentralChiSquareWithDensity(double x, std::int64_t degrees, double noncentrality);
// Upper tail of the non-central chi-square (same domain, does not touch the density).
double NoncentralChiSquareTail(double x, std::int64_t degrees, double noncentrality);
// Inverse of the distribution function; missing unless 0 <= p < 1 and non-centrality >= 0.
double InverseNoncentralChiSquare(double p, std::int64_t degrees, double noncentrality);

// F: upper tail I(d2/(d1 f + d2); d2/2, d1/2); missing for f < 0 or degrees <= 0.
double FTail(double f, double numerator, double denominator);
// Inverse of the upper tail: 0 for p = 1, missing for p <= 0 or p > 1.
double InverseFTail(double p, double numerator, double denominator);

// Poisson: P(X <= count) = Q(count + 1, mean); missing for mean < 0 or count < 0.
double PoissonCdf(double mean, double count);
// k log(mean) - mean - lnΓ(k + 1); missing for mean < 0, k < 0 or a zero probability.
double LogPoissonProbability(double mean, double k);
double PoissonProbability(double mean, double k);

// Negative binomial: log of (x + r - 1 over x)(1 - p)^x p^r; missing unless x >= 0,
// r >= 0 and 0 < p < 1 (and for a zero probability).
double LogNegBinomial(double x, double r, double p);
double NegBinomialProbability(double x, double r, double p);

// Log densities.
double LogBetaDensity(double x, double a, double b);
double LogGammaDensity(double x, double shape, double scale);
// lnΓ(Σd) + Σ((d_i - 1) log x_i - lnΓ(d_i)); missing when some x_i <= 0, d_i <= 0 or
// |Σx - 1| > 1e-12.
double LogDirichletDensity(const double* x, const double* shapes, std::int64_t count);

// Generalized error distribution of unit variance with shape c (exponent |x|^(2/c);
// c = 1 is the normal). 0.5 at 0; missing for c <= 0. The inverse is 0 at p = 0.5,
// missing unless 0 < p < 1.
double GedCdf(double x, double shape);
double InverseGed(double p, double shape);

// Generalized Pareto and generalized extreme value (x or p, k, mu, sigma).
double GenParetoCdf(double x, double k, double mu, double sigma);
double LogGenParetoDensity(double x, double k, double mu, double sigma);
double InverseGenPareto(double p, double k, double mu, double sigma);
double GevCdf(double x, double k, double mu, double sigma);
double LogGevDensity(double x, double k, double mu, double sigma);
double InverseGev(double p, double k, double mu, double sigma);

// Critical value for outlier statistics of n observations: the two-sided 5% normal
// critical value with the level divided among the n observations, Φ⁻¹(1 - 0.025/n)
// (n = 1 gives the .975 fractile). Missing for n < 1.
double OutlierCriticalValue(double n);
// Size of a frequency-domain work area for n data points: 2^c with
// c = floor(log2 n + 0.999999); with 12 periods a year 3·2^c computed for n/3. At least 1.
std::int64_t FrequencyDomainSize(std::int64_t n, std::int64_t periodsPerYear);

namespace numeric_detail {
// Φ⁻¹(p) for every 0 < p < 1 (down to the smallest doubles); missing outside.
double InverseNormalFull(double p);
// Φ⁻¹ of the upper tail q: the x with 1 - Φ(x) = q.
double InverseNormalUpper(double q);
// P(a, x) solved for x given lower target p and upper target q = 1 - p.
double InverseIncompleteGamma(double a, double p, double q);
}  // namespace numeric_detail
