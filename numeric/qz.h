// The generalized Schur (QZ) form of (A, I) with the roots split at the unit circle.
#pragma once
#include <vector>

// Arrays of a QZ problem of order n with m shocks. After GeneralizedSchur, A = Q S Z' and
// I = Q T Z'; root i is (alphar + i alphai)/beta and flagged[i] is 1 for a unit or
// explosive root.
struct QzWork {
    long n = 0;
    long m = 0;
    std::vector<double> s, t, q, z;             // n x n each
    std::vector<double> alphar, alphai, beta;   // n each
    std::vector<int> flagged;                   // n
    long flaggedCount = 0;
    long stationaryCount = 0;
    int info = 0;                               // LAPACK status of the last call
};

// Sizes the arrays of work for order n and m shocks.
void AllocQzWork(long n, long m, QzWork& work);

// A root is flagged unit or explosive when |alpha| > threshold |beta|.
inline constexpr double kQzUnitThreshold = 0.999999;

// Generalized Schur form of (A, I) (A n x n column-major) into work (sized here when
// needed). Flags the roots with |alpha| > threshold |beta|, records the flagged and
// stationary counts and returns the number of stationary roots, or -1 when LAPACK failed
// (work.info holds its code).
long GeneralizedSchur(const double* A, long n, QzWork& work, double threshold = kQzUnitThreshold);

// With c the stationary count of the last GeneralizedSchur: when every root is
// stationary, output (n x n) is the identity; otherwise the form is reordered so that the
// flagged roots come first and output (c x n, column-major) receives as its rows the
// transposes of the last c columns of Q, a basis of the stationary subspace. Returns 0,
// or LAPACK's code (output untouched).
int ReorderGeneralizedSchur(double* output, long n, QzWork& work);
