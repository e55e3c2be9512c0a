// The system's only door to LAPACK: thin wrappers over the Fortran routines, with every
// workspace sized by LAPACK's own query. Matrices are column-major with leading
// dimension equal to their row count. Each wrapper returns LAPACK's INFO (0 success,
// negative for a bad argument, positive for a failure of the algorithm), -1000 when a
// dimension does not fit LAPACK's integers, -2000 when an input holds a missing value
// (a NaN or an infinity; LAPACK is then not called and the outputs are left as they were),
// or -3000 when the LAPACK library cannot be loaded (it is loaded on first use).
inline constexpr int kLapackTooLarge = -1000;
inline constexpr int kLapackMissingInput = -2000;
inline constexpr int kLapackUnavailable = -3000;
#pragma once
#include <complex>
#include <vector>

// Generalized Schur form of (S, T), n x n: T must be upper triangular on entry, Q holds
// an orthogonal matrix that is updated (the identity when there is none before), Z is
// initialised here. Hessenberg-triangular reduction (DGGHRD) followed by the QZ
// iteration (DHGEQZ): on return S is quasi-upper-triangular, T upper triangular, and the
// original pair equals (Q S Z', Q T Z'). The generalized eigenvalues are
// (alphar + i alphai) / beta.
int QzDecompose(double* S, double* T, double* Q, double* Z, long n, double* alphar,
                double* alphai, double* beta);

// Reorders a generalized Schur form (DTGSEN) so that the eigenvalues with select[i] != 0
// come first, updating Q and Z and the eigenvalue arrays. selectedCount (may be null)
// receives the dimension of the selected block (a selected member of a complex pair
// selects both).
int QzReorder(const int* select, double* S, double* T, double* Q, double* Z, long n,
              double* alphar, double* alphai, double* beta, long* selectedCount);

// Moves the diagonal block starting at 1-based row *first to row *last of a generalized
// Schur form (DTGEXC), updating Q and Z; both positions are updated as LAPACK adjusts
// them for 2 x 2 blocks.
int QzSwap(double* S, double* T, double* Q, double* Z, long n, long* first, long* last);

// Thin complex singular value decomposition (ZGESVD) of the m x n A, which is destroyed:
// U (m x k) and the first k rows of V^H (k x n), k = min(m, n), and the singular values
// s (k, largest first).
int ComplexSVD(std::complex<double>* A, long m, long n, double* s, std::complex<double>* U,
               std::complex<double>* VH);

// Householder QR of the m x n A (m >= n) by DGEQRF and DORGQR: Q (m x n, orthonormal
// columns) and R (n x n upper triangular, zeros below the diagonal) with A = Q R. work is
// grown to the size LAPACK asks for and may be reused between calls.
int HouseholderQR(const double* A, long m, long n, double* Q, double* R, std::vector<double>& work);
