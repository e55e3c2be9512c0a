// Initial distributions of linear state equations x(t) = A x(t-1) + Z + F w(t),
// w ~ N(0, SW), by the real Schur form and a Stein (discrete Lyapunov) solve.
#pragma once
#include "numeric/qz.h"

// Roots with |alpha| > this times |beta| count as unit or explosive in SolveLyapunovSchur.
inline constexpr double kLyapunovUnitThreshold = 0.9999999;

// A n x n column-major; SW packed (m x m with F, n x n when F is null); F n x m or null;
// Z (n) or null. P (packed n) receives the covariance of the stationary part, Pinf (packed
// n, may be null) the projector on the unit and explosive directions (1 along them), mean
// (n, may be null) the solution of x = A x + Z in the stationary directions and 0 in the
// flagged ones (0 without Z). work is sized as needed. Returns the number of flagged
// roots, or -1 when the decomposition failed or a stationary block could not be solved
// (the outputs are then missing values).
long SolveLyapunovSchur(const double* A, const double* SW, const double* F, const double* Z,
                        long n, long m, double* P, double* Pinf, double* mean, QzWork& work);

// P (packed n) = the unconditional covariance of x(t) = A x(t-1) + w(t), w ~ N(0, SW),
// SW packed n x n (the stationary part when A has unit roots). Returns 1, or 0 when the
// solve failed (P missing).
int UnconditionalCovariance(const double* A, const double* SW, double* P, long n);

// Solves X = T X T' + Q for X (p x p, full column-major, symmetric) given the
// quasi-upper-triangular T (p x p) and the symmetric Q (p x p full), block by block from
// the bottom right. Returns 1, or 0 when a block system is singular (a unit root).
int SolveSteinQuasiTriangular(const double* T, const double* Q, double* X, long p);
