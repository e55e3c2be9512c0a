// QR and singular value decompositions and Gram-Schmidt orthonormalisation.
#pragma once
#include <vector>

// Householder QR of a copy of the n x n A through LAPACK: Q orthogonal, R upper
// triangular with zeros below the diagonal, A = Q R. work is grown to LAPACK's workspace
// size and can be reused. Returns 0, or the binding's error code (see lapack_binding.h; a missing
// value in A is one), in which case Q and R are set to missing values.
int DecomposeQR(const double* A, long n, double* Q, double* R, std::vector<double>& work);

// Singular value decomposition A = U diag(s) V' by one-sided Jacobi rotations. A is m x n
// column-major and is overwritten by U. When m < n it is first padded with zero rows to
// n x n, so A must then have room for n x n doubles and U is n x n; otherwise U is m x n.
// s (n) holds the singular values, largest first; V (n x n) the right singular vectors
// as columns. Columns of U whose singular value is 0 are completed to an orthonormal set.
// work: max(m, n) doubles or null. Returns 0, or 1 when the rotations did not converge
// (or the matrix holds missing values; s then holds missing values).
int DecomposeSVD(double* A, long m, long n, double* s, double* V, double* work);

// Orthonormalises the columns of the rows x columns A in place, left to right, by
// classical Gram-Schmidt: the projections on the earlier columns are computed with the
// column as it was before its own step (kept in work, rows doubles, or null). A column
// whose remaining norm is exactly 0 is left unscaled.
void GramSchmidtColumns(double* A, long rows, long columns, double* work);
