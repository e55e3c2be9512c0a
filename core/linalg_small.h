// Small dense and packed matrix helpers. Full matrices are column-major; packed
// symmetric matrices hold the lower triangle by rows, element (i, j), i >= j, at
// i(i+1)/2 + j (0-based).
#pragma once
#include <cstdint>

// Sweeps the n x n matrix in place on the 0-based pivot k. With d = a_kk:
//   a_kk <- 1/d;  a_ik <- -a_ik/d (i != k);  a_kj <- a_kj/d (j != k);
//   a_ij <- a_ij - a_ik a_kj / d  (others, with the values from before the sweep).
// A pivot at or below 1e-20 (zero or negative included) sets row and column k to 0,
// leaves every other element unchanged and returns 1. A pivot outside 0 .. n-1 does
// nothing. Otherwise returns 0.
//
// Sign convention for regressions: sweeping the regressor pivots of the cross-product
// matrix [[Y'Y, Y'X], [X'Y, X'X]] (b targets first, then c regressors) leaves
//   the residual cross products in the (target, target) block,
//   the least-squares coefficients at (row regressor, column target),
//   their negatives at (row target, column regressor),
//   (X'X)^-1 in the (regressor, regressor) block.
// SweptCoefficients reads the coefficients from the right block.
int SweepPivot(double* a, std::int64_t n, std::int64_t k);

// The least-squares coefficients from a cross-product matrix of b targets and c
// regressors (order n = b + c, targets first) whose regressor pivots have been swept:
// coefficients[k + j*c] is the coefficient of regressor k for target j (column j holds
// target j), that is a(b + k, j).
void SweptCoefficients(const double* a, std::int64_t b, std::int64_t c, double* coefficients);

// The packed identity of order n.
void PackedIdentity(double* packed, std::int64_t n);
// Expands a packed symmetric matrix into the full n x n matrix.
void PackedToFull(const double* packed, double* full, std::int64_t n);
// Packs the rows x rows block that starts at row and column first of a column-major
// matrix with leading dimension stride: its lower triangle, by rows.
void FullToPacked(const double* full, double* packed, std::int64_t rows, std::int64_t stride, std::int64_t first);
// Packs A + A' of a square n x n matrix.
void PackSymmetricSum(const double* square, double* packed, std::int64_t n);
// Writes the transpose of the rows x columns source into the destination (columns x rows).
void TransposeCopy(const double* source, double* destination, std::int64_t rows, std::int64_t columns);
// Transposes a square n x n matrix in place.
void TransposeInPlace(double* matrix, std::int64_t n);
