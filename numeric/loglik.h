// Gaussian and related log densities and log likelihoods. None raises an error: a
// variance matrix that is missing, not positive (definite) or rank deficient gives the
// missing value, so that an optimiser can reject the point. Packed arguments are
// symmetric matrices, lower triangle by rows; they are not changed.
#pragma once

// -n log sqrt(2 pi) - sum of (u_i^2 / v_i + log v_i) / 2.
double LogDensityDiagonal(const double* variances, const double* u, long n);

// Log density of N(0, S) at u: -count log sqrt(2 pi) - (log det S + u'S^-1 u) / 2, with
// S a packed count x count matrix (a single variance for count 1).
double LogNormalDensity(const double* variances, const double* u, long count);

// -T n log sqrt(2 pi) - T (log det S + tr(S^-1 M)) / 2 for packed S and mean cross
// products M of order n.
double LogLikelihoodNormalCv(const double* S, const double* M, long n, double T);

// -T n log sqrt(2 pi) - T (n + log det S) / 2, the concentrated likelihood.
double LogLikelihoodNormalConc(const double* S, long n, double T);

// Log density at u of the n-variate generalized error distribution with covariance H
// (packed) and shape c (exponent |x|^(2/c); c = 1 is the normal).
double LogGedDensity(const double* H, const double* u, long n, double c);

// Log density at u of the n-variate t with scale S (packed) and nu degrees of freedom;
// for nu >= 0 the scale is taken as the covariance (multiplied by (nu - 2)/nu), a negative
// nu gives the standard form with |nu| degrees and S the scale matrix.
double LogTDensity(const double* S, const double* u, long n, double nu);
