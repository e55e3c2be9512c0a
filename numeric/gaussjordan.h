// The elimination steps of Gauss-Jordan inversion in place, shared by the real and the
// complex inverse (column-major n x n, partial pivoting by rows).
#pragma once
#include <utility>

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
