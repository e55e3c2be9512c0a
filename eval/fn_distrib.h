// The built-in functions of probability and special-function work: distribution
// functions, densities and their logs, inverses, the gamma and beta families, Bessel J,
// the logistic, the generalized error, Pareto and extreme-value families, and quadratic
// forms in normal variables. Most hand their arguments to a routine of the numerical
// library (numeric/distributions.h, numeric/specfun.h, numeric/imhof.h); trouble shows as
// the missing value, never as an error, except for arrays that do not fit.
#pragma once
#include "eval/builtins.h"

// Normal.
void BuiltinLogDensity(const BuiltinRecord&);  // %LOGDENSITY(variance, u)
void BuiltinCdf(const BuiltinRecord&);         // Φ(x)
void BuiltinLogCdf(const BuiltinRecord&);      // %LOGCDF(variance, x): log Φ(x/sqrt(variance))
void BuiltinZTest(const BuiltinRecord&);       // 2 Φ(-|z|)
void BuiltinBiCdf(const BuiltinRecord&);       // %BICDF(x, y, rho)
void BuiltinInvNormal(const BuiltinRecord&);
void BuiltinMills(const BuiltinRecord&);       // φ(x)/Φ(x)
void BuiltinDMills(const BuiltinRecord&);      // its derivative
// Student t.
void BuiltinTDensity(const BuiltinRecord&);
void BuiltinTCdf(const BuiltinRecord&);
void BuiltinLogTDensity(const BuiltinRecord&);     // variance that of the t (standard form for ν < 0)
void BuiltinLogTDensityStd(const BuiltinRecord&);  // variance that of the underlying normal
void BuiltinTTest(const BuiltinRecord&);           // two-tailed significance
void BuiltinInvTTest(const BuiltinRecord&);        // two-tailed critical value
void BuiltinInvTCdf(const BuiltinRecord&);
void BuiltinTDensityNc(const BuiltinRecord&);
void BuiltinTCdfNc(const BuiltinRecord&);
// Chi-square and F.
void BuiltinChiSqr(const BuiltinRecord&);           // upper tail
void BuiltinChiSqrNc(const BuiltinRecord&);         // non-central distribution function
void BuiltinChiSqrDensity(const BuiltinRecord&);
void BuiltinChiSqrNcDensity(const BuiltinRecord&);  // non-central density at its own arguments
void BuiltinInvChiSqr(const BuiltinRecord&);        // inverse of the upper tail
void BuiltinInvChiSqrNc(const BuiltinRecord&);      // inverse of the non-central distribution function
void BuiltinFTest(const BuiltinRecord&);            // upper tail
void BuiltinInvFTest(const BuiltinRecord&);
// Counts.
void BuiltinPoisson(const BuiltinRecord&);     // %POISSON(mean, count): P(X <= count)
void BuiltinPoissonK(const BuiltinRecord&);    // P(X = k)
void BuiltinLogPoissonK(const BuiltinRecord&);
void BuiltinNegBin(const BuiltinRecord&);      // %NEGBIN(x, r, p)
void BuiltinLogNegBin(const BuiltinRecord&);
void BuiltinFactorial(const BuiltinRecord&);
void BuiltinBinomial(const BuiltinRecord&);    // n over k
// Gamma and beta families, special functions.
void BuiltinGamma(const BuiltinRecord&);
void BuiltinLnGamma(const BuiltinRecord&);
void BuiltinDigamma(const BuiltinRecord&);
void BuiltinTrigamma(const BuiltinRecord&);
void BuiltinLnBeta(const BuiltinRecord&);
void BuiltinBetaInc(const BuiltinRecord&);          // %BETAINC(x, a, b)
void BuiltinLogBetaDensity(const BuiltinRecord&);   // %LOGBETADENSITY(x, a, b)
void BuiltinLogDirichlet(const BuiltinRecord&);     // %LOGDIRICHLET(x, d), two arrays of one size
void BuiltinGammaInc(const BuiltinRecord&);         // %GAMMAINC(x, a): P(a, x)
void BuiltinLogGammaDensity(const BuiltinRecord&);  // %LOGGAMMADENSITY(x, shape, scale)
void BuiltinBesselJ(const BuiltinRecord&);          // %BESSELJ(order, x)
void BuiltinLnLogistic(const BuiltinRecord&);
void BuiltinLogistic(const BuiltinRecord&);         // %LOGISTIC(x, b): 1/(1 + b exp(-x))
// Generalized error, Pareto and extreme value.
void BuiltinGedCdf(const BuiltinRecord&);
void BuiltinInvGed(const BuiltinRecord&);
void BuiltinGpCdf(const BuiltinRecord&);
void BuiltinLogGpDensity(const BuiltinRecord&);
void BuiltinInvGp(const BuiltinRecord&);
void BuiltinGevCdf(const BuiltinRecord&);
void BuiltinLogGevDensity(const BuiltinRecord&);
void BuiltinInvGev(const BuiltinRecord&);
// Quadratic forms in normal variables and the Nyblom statistic.
void BuiltinQFormPdf(const BuiltinRecord&);   // %QFORMPDF(A, x): P(e'Ae <= x), A symmetric
void BuiltinQFormDPdf(const BuiltinRecord&);  // %QFORMDPDF(D, x): the same for diag(D)
void BuiltinNyblomTest(const BuiltinRecord&); // %NYBLOMTEST(x, components): tail probability
