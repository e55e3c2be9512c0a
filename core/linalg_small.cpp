/*
 * Works in place or into buffers the caller supplies, and allocates nothing. Full matrices are
 * addressed as column * stride + row, while the packed routines walk the lower triangle by rows
 * with one running index, so their loop order is the storage order. A regression sweeps its
 * regressor pivots one after the other with SweepPivot, then reads the result with
 * SweptCoefficients.
 */
#include "core/linalg_small.h"

#include <utility>

int SweepPivot(double* a, std::int64_t n, std::int64_t k) {
    if (!a || k < 0 || k >= n) return 0;
    double* colK = a + k * n;
    const double d = colK[k];
    // Written as a negated test so that a NaN pivot also takes this branch.
    if (!(d > 1e-20)) {
        for (std::int64_t i = 0; i < n; ++i) {
            colK[i] = 0.0;
            a[i * n + k] = 0.0;
        }
        return 1;
    }
    // Every element outside row and column k first, while both still hold their old values.
    for (std::int64_t j = 0; j < n; ++j) {
        if (j == k) continue;
        double* colJ = a + j * n;
        const double akj = colJ[k] / d;
        if (akj == 0.0) continue;
        for (std::int64_t i = 0; i < n; ++i)
            if (i != k) colJ[i] -= colK[i] * akj;
    }
    for (std::int64_t j = 0; j < n; ++j)
        if (j != k) a[j * n + k] /= d;
    for (std::int64_t i = 0; i < n; ++i)
        if (i != k) colK[i] = -colK[i] / d;
    // For [[4, 2], [2, 3]] swept on k = 0, d is 4: the other diagonal element becomes 3 - 2 * 2 /
    // 4 = 2, the row element 0.5, the column element -0.5 and the pivot 0.25.
    colK[k] = 1.0 / d;
    return 0;
}

void SweptCoefficients(const double* a, std::int64_t b, std::int64_t c, double* coefficients) {
    const std::int64_t n = b + c;
    for (std::int64_t j = 0; j < b; ++j)
        for (std::int64_t k = 0; k < c; ++k) coefficients[k + j * c] = a[j * n + (b + k)];
}

void PackedIdentity(double* packed, std::int64_t n) {
    std::int64_t p = 0;
    for (std::int64_t i = 0; i < n; ++i)
        for (std::int64_t j = 0; j <= i; ++j) packed[p++] = i == j ? 1.0 : 0.0;
}

void PackedToFull(const double* packed, double* full, std::int64_t n) {
    std::int64_t p = 0;
    for (std::int64_t i = 0; i < n; ++i)
        for (std::int64_t j = 0; j <= i; ++j, ++p) {
            full[j * n + i] = packed[p];
            full[i * n + j] = packed[p];
        }
}

void FullToPacked(const double* full, double* packed, std::int64_t rows, std::int64_t stride, std::int64_t first) {
    std::int64_t p = 0;
    for (std::int64_t i = 0; i < rows; ++i)
        for (std::int64_t j = 0; j <= i; ++j) packed[p++] = full[(first + j) * stride + first + i];
}

// Both terms are the same element on the diagonal, so it comes out doubled.
void PackSymmetricSum(const double* square, double* packed, std::int64_t n) {
    std::int64_t p = 0;
    for (std::int64_t i = 0; i < n; ++i)
        for (std::int64_t j = 0; j <= i; ++j) packed[p++] = square[j * n + i] + square[i * n + j];
}

void TransposeCopy(const double* source, double* destination, std::int64_t rows, std::int64_t columns) {
    for (std::int64_t j = 0; j < columns; ++j)
        for (std::int64_t i = 0; i < rows; ++i) destination[i * columns + j] = source[j * rows + i];
}

void TransposeInPlace(double* matrix, std::int64_t n) {
    // Starting at j + 1 swaps each pair once; a loop over all i would swap every pair back again.
    for (std::int64_t j = 0; j < n; ++j)
        for (std::int64_t i = j + 1; i < n; ++i) std::swap(matrix[j * n + i], matrix[i * n + j]);
}
