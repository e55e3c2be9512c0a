// Eigen decompositions: symmetric (Householder tridiagonalisation and implicit QL) and
// general complex (unitary Hessenberg reduction and shifted QR).
#pragma once

// Reduces the packed symmetric S (order n) to tridiagonal form by Householder
// reflections, accumulating the transformation in vectors (n x n column-major); diagonal
// (n) receives the diagonal and work (n) the subdiagonal in positions 1..n-1.
void TridiagonalizeSymmetric(const double* S, long n, double* vectors, double* diagonal,
                             double* work);

// Eigenvalues and eigenvectors of the tridiagonal matrix left by TridiagonalizeSymmetric
// by implicit QL iterations: values (in: diagonal, out: eigenvalues in decreasing order),
// vectors (in: the transformation, out: the matching eigenvectors as columns), work (in:
// the subdiagonal, destroyed). Returns 0, or 1 when an eigenvalue did not converge (or a
// value was missing); values and vectors are then set to missing values.
int EigenTridiagonalQL(long n, double* vectors, double* values, double* work);

// Reduces the general complex n x n matrix (real and imaginary parts in separate
// column-major arrays) to upper Hessenberg form H = Q^H A Q in place by Householder
// reflections; Q is returned in (qRe, qIm).
void ComplexHessenbergReduce(double* aRe, double* aIm, long n, double* qRe, double* qIm);

// Eigenvalues (wRe, wIm, n) and unit-length eigenvectors (columns of vRe, vIm, n x n) of
// the matrix A = Q H Q^H given by ComplexHessenbergReduce: shifted QR to the Schur form
// (H is overwritten, Q becomes the Schur vectors), then back substitution. Eigenvalues
// come in the order of the Schur diagonal. Returns 0, or 1 when the iteration did not
// converge (or values were missing); the outputs are then missing values.
int ComplexHessenbergQR(double* hRe, double* hIm, long n, double* qRe, double* qIm, double* wRe,
                        double* wIm, double* vRe, double* vIm);
