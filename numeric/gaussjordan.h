// Gauss-Jordan inversion in place, shared by the real and the complex inverse
// (column-major n x n, partial pivoting by rows).
#pragma once
#include <cmath>
#include <complex>
#include <cstddef>
#include <utility>
#include <vector>

// With the pivot row already swapped into row k: makes column k of the inverse in place
// (row k divided by the pivot, every other row reduced). work holds n elements.
template <class T>
void GaussJordanStep(T* A, long n, long k, T* work) {
    auto at = [A, n](long i, long j) -> T& { return A[i + j * n]; };
    const T pivot = at(k, k);
    at(k, k) = T(1.0);
    for (long j = 0; j < n; ++j) work[j] = at(k, j) / pivot;
    for (long j = 0; j < n; ++j) at(k, j) = work[j];
    // Column k (the old multipliers) is updated last, after every other column used it.
    const T* colk = A + k * n;
    for (long j = 0; j < n; ++j) {
        if (j == k) continue;
        T* col = A + j * n;
        const T wj = work[j];
        for (long i = 0; i < n; ++i)
            if (i != k) col[i] -= colk[i] * wj;
    }
    T* ck = A + k * n;
    for (long i = 0; i < n; ++i)
        if (i != k) ck[i] = -ck[i] * work[k];
}

// Swaps rows k and p.
template <class T>
void GaussJordanSwapRows(T* A, long n, long k, long p) {
    for (long j = 0; j < n; ++j) std::swap(A[k + j * n], A[p + j * n]);
}

// Undoes the row interchanges on the columns of the finished inverse.
template <class T>
void GaussJordanUnscramble(T* A, long n, const long* pivots) {
    for (long k = n - 1; k >= 0; --k) {
        const long p = pivots[k];
        if (p != k)
            for (long i = 0; i < n; ++i) std::swap(A[i + k * n], A[i + p * n]);
    }
}

// Inverts A in place. pivots (n entries) and work (2n) may be null: the routine then
// keeps its own. For each column k, once the row p of the largest magnitude at or below
// the diagonal is found, usePivot(k, p, magnitude) decides whether the pivot will do:
// false stops the inversion, which answers k + 1 (A then partly reduced); 0 once inverted.
template <class T, class UsePivot>
int GaussJordanInvert(T* A, long n, long* pivots, T* work, UsePivot&& usePivot) {
    if (n <= 0) return 0;
    std::vector<long> ownPivots;
    std::vector<T> ownRow;
    if (!pivots) {
        ownPivots.resize(static_cast<std::size_t>(n));
        pivots = ownPivots.data();
    }
    if (!work) {
        ownRow.resize(static_cast<std::size_t>(2 * n));
        work = ownRow.data();
    }
    auto magnitude = [A, n](long i, long j) { return std::abs(A[i + j * n]); };
    for (long k = 0; k < n; ++k) {
        long p = k;
        double big = magnitude(k, k);
        for (long i = k + 1; i < n; ++i)
            if (magnitude(i, k) > big) {
                big = magnitude(i, k);
                p = i;
            }
        if (!usePivot(k, p, big)) return static_cast<int>(k + 1);
        pivots[k] = p;
        if (p != k) GaussJordanSwapRows(A, n, k, p);
        GaussJordanStep(A, n, k, work);
    }
    GaussJordanUnscramble(A, n, pivots);
    return 0;
}
