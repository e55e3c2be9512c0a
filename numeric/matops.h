// Dense and packed symmetric matrix kernels.
//
// Rectangular arrays are column-major. Symmetric matrices are packed, lower triangle by
// rows: element (i, j), j <= i, at i(i+1)/2 + j (PackedIndex). A "packed lower"
// argument is a lower-triangular matrix in the same storage. Outputs must not overlap
// inputs unless a routine says so. Dimensions of 0 give empty results (scalar results
// 0). Missing values are not tested for: they propagate through the arithmetic.
#pragma once
#include "core/linalg_small.h"
#include "numeric/machine.h"
#include "numeric/vecops.h"

// y = A x, A rows x columns.
void MulMatVec(const double* A, const double* x, double* y, long rows, long columns);
// y = A'x, A rows x columns (y has columns elements).
void MulMatTransVec(const double* A, const double* x, double* y, long rows, long columns);
// C = A B, A m x k, B k x n, C m x n.
void MulMatMat(const double* A, const double* B, double* C, long m, long k, long n);
// C = A B', A rowsA x columnsA, B rowsB x columnsA, C rowsA x rowsB.
void MulMatMatTrans(const double* A, const double* B, double* C, long rowsA, long columnsA,
                    long rowsB);
// C = A'B, A rows x columnsA, B rows x columnsB, C columnsA x columnsB.
void MulMatTransMat(const double* A, const double* B, double* C, long rows, long columnsA,
                    long columnsB);

// y = S x for packed symmetric S of order n.
void MulPackedVec(const double* S, const double* x, double* y, long n);
// y = L x and y = L'x for packed lower-triangular L of order n.
void MulPackedLowerVec(const double* L, const double* x, double* y, long n);
void MulPackedLowerTransVec(const double* L, const double* x, double* y, long n);
// C = S A, S packed n x n, A n x k, C n x k.
void MulPackedMat(const double* S, const double* A, double* C, long n, long k);
// C = A S, A rows x columns, S packed columns x columns, C rows x columns.
void MulMatPacked(const double* A, const double* S, double* C, long rows, long columns);
// Y = X L and Y = X L', X rows x k, L packed lower k x k, Y rows x k.
void MulMatLower(const double* X, const double* L, double* Y, long rows, long k);
void MulMatLowerTrans(const double* X, const double* L, double* Y, long rows, long k);
// Y = S L' as a full k x k array, S packed symmetric, L packed lower.
void MulLowerPacked(const double* S, const double* L, double* Y, long k);

// B = Q S Q, all packed symmetric of order n.
void MulPackedSandwich(const double* S, const double* Q, double* B, long n);
// B = A'S A: S packed of order rows, A rows x columns, B packed of order columns.
// work: rows doubles, or null to allocate.
void PackedAtSA(const double* S, const double* A, double* B, double* work, long rows,
                long columns);
// B = A S A': A rows x columns, S packed of order columns, B packed of order rows.
// work: 2 * columns doubles, or null to allocate.
void PackedASAt(const double* S, const double* A, double* B, double* work, long rows,
                long columns);
// out_i = (B A B)_ii for packed symmetric A and B of order n.
void PackedSandwichDiagonal(const double* A, const double* B, double* out, long n);
// out_i = b_i'A b_i for full A n x n and the columns b_i of full B n x m.
void QuadFormDiagonal(const double* A, const double* B, double* out, long n, long m);
// out = B'A B (full m x m) for full A n x n and B n x m.
void FullAtSA(const double* A, const double* B, double* out, long n, long m);
// out = B A B (full n x n) for full A n x n and packed symmetric B.
void MixedSandwich(const double* A, const double* B, double* out, long n);
// x'S x over the leading n x n block of packed S (S may be of larger order).
double QuadFormPacked(const double* S, const double* x, long n);
// x'A x for full A n x n.
double QuadFormFull(const double* A, const double* x, long n);
// tr(A B) for packed symmetric A and B of order n.
double TracePackedProduct(const double* A, const double* B, long n);

// S += x x', S += w x x', S += x y' + y x' on packed S of order n.
void PackedAddOuter(double* S, const double* x, long n);
void PackedAddScaledOuter(double* S, const double* x, long n, double w);
void PackedAddSymOuter(double* S, const double* x, const double* y, long n);
// A += x y' for A rows x columns (x has rows, y columns elements).
void MatAddOuter(double* A, const double* x, const double* y, long rows, long columns);

// S = lower triangle of X'Y: X and Y rows x k, S packed of order k.
void PackedCrossProduct(const double* X, const double* Y, double* S, long rows, long k);
// S = lower triangle of A B': A and B n x k, S packed of order n.
void PackedOuterCrossProduct(const double* A, const double* B, double* S, long n, long k);
// S = lower triangle of A B' + B A': A and B n x k, S packed of order n.
void PackedSymOuterSum(const double* A, const double* B, double* S, long n, long k);
// R = lower triangle of P Q for packed P and Q whose product is symmetric.
void PackedSymmetricProduct(const double* P, const double* Q, double* R, long n);
// out = L L' (packed symmetric) for packed lower L.
void PackedLowerOuterProduct(const double* L, double* out, long n);
// out = L'M L (packed symmetric) for packed lower L and packed symmetric M.
void PackedLowerCongruence(const double* L, const double* M, double* out, long n);

// The full column-major n x n matrix of packed lower L, zeros above the diagonal.
void UnpackLowerTriangle(const double* L, double* full, long n);
// PackedToFull, FullToPacked, TransposeCopy, PackedIdentity and SweepPivot come from
// the runtime core.
// Both triangles of the full n x n array from packed S (the same as PackedToFull).
void UnpackSymmetricToFull(const double* S, double* full, long n);

// out = A B for complex A rows x inner and B inner x columns (out rows x columns).
void ComplexMatMul(const Complex* A, const Complex* B, Complex* out, long inner, long columns,
                   long rows);
