// Special functions: gamma and beta families, Bessel J, logistic.
//
// Every function returns MissingValue (core/missing.h) for a missing argument and for
// arguments outside its domain; none of them raises an error. The algorithms aim at
// full double precision (relative error of a few units in the last place) wherever
// the function is well conditioned.
#pragma once
#include <cstdint>

// ln |Γ(x)|. Missing at 0 and the negative integers.
double LogGamma(double x);
// Γ(x), negative when x < 0 and -floor(x) is odd; missing where it overflows or has a pole.
double GammaFunction(double x);
// Γ(x + 1); for integral x the value rounded to the nearest integer.
double Factorial(double x);
// n over k through gamma values, with the sign of the gamma function at negative
// arguments. Missing for k < 0 or n - k a negative integer. For integral n and k
// with a value below 1e9 the result is an exact integer.
double BinomialCoefficient(double n, double k);
// log of the binomial coefficient; missing where the coefficient is not positive.
double LogBinomialCoefficient(double n, double k);
// ln B(a, b) = lnΓ(a) + lnΓ(b) - lnΓ(a + b), accurate also for large arguments.
double LogBeta(double a, double b);
// ψ(x) and ψ'(x); missing for x <= 0.
double Digamma(double x);
double Trigamma(double x);

// Regularized lower incomplete gamma P(a, x): 0 for x <= 0, missing for a <= 0.
double IncompleteGamma(double a, double x);
// Regularized upper incomplete gamma Q(a, x) = 1 - P(a, x), accurate in the upper tail.
double IncompleteGammaUpper(double a, double x);
// Regularized incomplete beta I(x; a, b): 0 for x <= 0, 1 for x >= 1, missing for a or b <= 0.
double IncompleteBeta(double a, double b, double x);

// Bessel function of the first kind J_order(x) for integral orders (negative orders
// by J_{-n} = (-1)^n J_n). J_0(0) = 1, 0 at x = 0 for every other order.
double BesselJ(std::int64_t order, double x);

// log(1 - 1/(exp(x) + 1)) = -log(1 + exp(-x)); 0 for x >= 400, missing for x <= -400.
double LogLogisticCdf(double x);
// 1/(1 + b exp(-x)); 1 for x > 400, 0 for x < -400.
double Logistic(double x, double b);

namespace numeric_detail {
// log(1 + t) - t, accurate for small t.
double Log1pMinusX(double t);
// lnΓ(z + 1) - ((z + 0.5) log z - z + 0.5 log 2π), the error of Stirling's formula (z > 0).
double StirlingError(double z);
// k log(mu) - mu - lnΓ(k + 1) for real k >= 0, mu >= 0, without cancellation.
double LogPoissonKernel(double k, double mu);
// log of x^a e^-x / Γ(a), the factor in front of both incomplete gamma expansions.
double LogGammaPrefix(double a, double x);
// log of x^a y^b / B(a, b) with y = 1 - x given separately.
double LogBetaPrefix(double a, double b, double x, double y);
// I(x; a, b) or its complement with y = 1 - x passed separately for accuracy.
double IncompleteBetaXY(double a, double b, double x, double y, bool complement);
// P(a, x) or Q(a, x), with valid a > 0 and x >= 0.
double IncompleteGammaPQ(double a, double x, bool upper);
}  // namespace numeric_detail
