// LU decomposition with implicit row scaling and partial pivoting, and Gaussian
// elimination for small systems.
#pragma once

// Factors the n x n column-major A in place into L (unit lower, below the diagonal) and
// U (on and above it) of the row-permuted matrix. Pivots are chosen by the size of the
// candidate times its row's scale 1/max|a_ij|; pivots[k] is the row swapped with row k at
// step k, scales[i] the scale of the row now at position i. Returns 1, or 0 when A is
// singular to working precision (a zero or missing row, or no scaled pivot above
// MachineEpsilon); success (may be null) receives the same value.
int DecomposeLU(double* A, long n, long* pivots, double* scales, int* success);

// Solves A x = b (transposed = 0) or A'x = b (transposed != 0) with the factors of
// DecomposeLU; b is overwritten by x. Returns 1, or 0 when the factors hold a zero or
// missing pivot (factors of a singular matrix), in which case b is set to missing values.
int SolveLU(const double* factors, double* b, long n, const long* pivots, const double* scales,
            int transposed);

// Solves A x = b for the n x n column-major A by Gaussian elimination with partial
// pivoting; A and b are not changed. Returns 1, or 0 for a singular or missing A, with x
// set to missing values.
int SolveGaussian(const double* A, const double* b, double* x, long n);
