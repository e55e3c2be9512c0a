// Cholesky factorisation of packed symmetric matrices with rank detection, triangular
// and full inverses, log determinants, and Gauss-Jordan inversion of general matrices.
#pragma once
#include "numeric/machine.h"

// Modes of FactorInvertPacked.
inline constexpr int kCholFactor = 0;              // S = L L', L left in S
inline constexpr int kCholInvertFactor = 1;        // S becomes L^-1
inline constexpr int kCholInverse = 2;             // S becomes S^-1
inline constexpr int kCholInverseStrict = 4;       // as 2, stricter rank test
inline constexpr int kCholFactorStrict = 5;        // as 0, stricter rank test

// The stricter rank test of modes 4 and 5 uses this multiple of MachineEpsilon.
inline constexpr double kStrictRankFactor = 1000.0;

// Cholesky factorisation of the packed symmetric S (order n) in place; returns the rank.
// Pivot i is regular when it is positive and larger than MachineEpsilon (x 1000 in the
// strict modes) times diagonal element i of the reference (packed, order n) or, without
// one, of S itself. Deficient pivots are zeroed, which leaves a zero column in the factor,
// and count out of the rank; inverses are then generalised inverses of the regular part. A
// missing pivot stops the factorisation at once with rank 0; S is left as far as it got
// and the log determinant is missing. logDet (may be null) receives the sum of the logs
// of the regular pivots, the log determinant when the rank is n. With the factor of a
// cross-product matrix whose last variable is the dependent one, the last diagonal
// element of the factor is the square root of the residual sum of squares.
// deficientPivot (may be null) receives the 1-based index of the first deficient pivot, 0
// when every pivot was regular; when a missing value stopped the factorisation, the pivot
// where that happened.
long FactorInvertPacked(double* S, long n, int mode, double* logDet, const double* reference,
                        long* deficientPivot = nullptr);

// Inverts the packed lower-triangular L (order n) in place. A zero diagonal element
// gives a zero row in the inverse.
void InvertPackedLower(double* L, long n);

// T (n x n, column-major) with T S T' = diag(I, 0): factors S in place in the strict
// mode, takes deficient pivots as 1, inverts the factor and writes its rows into T, the
// rows of regular pivots from the top in order and those of deficient pivots from the
// bottom upwards. flags (n, may be null) receives 1 for a regular pivot and 0 for a
// deficient one. Returns the number of regular pivots (0 when a missing value stopped
// the factorisation; T is then filled with missing values).
long InvertPackedSemidefinite(double* S, long n, double* T, const double* reference, int* flags);

// The Cholesky factor of S taken in the order given by the 1-based permutation order[n],
// scattered back: out(order_i, order_j) = L(i, j) for j <= i, 0 elsewhere (out n x n,
// column-major); F F' = S. Returns the rank, or -1 (out untouched) when order is not a
// permutation of 1..n.
long FactorPackedInOrder(const double* S, long n, double* out, const long* order);

// out = A times the Cholesky factor of A^-1 S A^-1' (A and out n x n column-major, S packed),
// so that out out' = S and A^-1 out is lower triangular. Returns 0, or non-zero when A is
// singular for InvertGaussJordan, in which case out is filled with missing values.
int LongRunFactor(const double* S, const double* A, double* out, long n);

// Inverts the n x n column-major A in place by Gauss-Jordan elimination with partial
// pivoting. intWork (n) and work (2n) may be null. Returns 0, or the 1-based elimination
// step whose pivot fell below 1e-11 in absolute value or was missing (A is then left
// partly transformed). determinant (may be null) receives the determinant: 0 for a
// failed pivot, missing when the pivot was missing.
int InvertGaussJordan(double* A, long n, long* intWork, double* work, double* determinant);

// For n = 1: 1 with q = u^2/s and logDet = log s when s is valid and positive, else 0.
// For n > 1: factors S in place (mode 1); 1 with q = u'S^-1 u and the log determinant
// when the rank is n, else 0. On failure q and logDet are set missing.
int LogDetAndQuadForm(double* S, const double* u, long n, double* q, double* logDet);
