/*
 * Splits the eigenvalues of A into stationary and flagged ones through the generalized Schur form
 * of (A, I). GeneralizedSchur fills a QzWork, flags the roots and counts them;
 * ReorderGeneralizedSchur then relies on those factors, flags and counts, so it must follow a
 * successful call on the same work.
 */
#include "numeric/qz.h"

#include <cmath>

#include "numeric/lapack_binding.h"

void AllocQzWork(long n, long m, QzWork& work) {
    const size_t nn = static_cast<size_t>(n > 0 ? n * n : 0), n1 = static_cast<size_t>(n > 0 ? n : 0);
    work.n = n;
    work.m = m;
    work.s.assign(nn, 0.0);
    work.t.assign(nn, 0.0);
    work.q.assign(nn, 0.0);
    work.z.assign(nn, 0.0);
    work.alphar.assign(n1, 0.0);
    work.alphai.assign(n1, 0.0);
    work.beta.assign(n1, 0.0);
    work.flagged.assign(n1, 0);
    work.flaggedCount = work.stationaryCount = 0;
    work.info = 0;
}

long GeneralizedSchur(const double* A, long n, QzWork& work, double threshold) {
    // Reallocates only when the order changed, keeping the recorded m, so repeated calls of one
    // size reuse the arrays.
    if (work.n != n || work.s.size() != static_cast<size_t>(n * n)) AllocQzWork(n, work.m, work);
    for (long j = 0; j < n; ++j)
        for (long i = 0; i < n; ++i) {
            work.s[i + j * n] = A[i + j * n];
            work.t[i + j * n] = work.q[i + j * n] = i == j ? 1.0 : 0.0;
        }
    work.info = QzDecompose(work.s.data(), work.t.data(), work.q.data(), work.z.data(), n,
                            work.alphar.data(), work.alphai.data(), work.beta.data());
    work.flaggedCount = work.stationaryCount = 0;
    // Both counts are 0 at this point. Callers must test for -1, because ReorderGeneralizedSchur
    // reads a flagged count of 0 as all roots stationary.
    if (work.info != 0) return -1;
    for (long i = 0; i < n; ++i) {
        const double alpha = std::hypot(work.alphar[i], work.alphai[i]);
        // Comparing products avoids dividing by beta, so a root with beta = 0 and nonzero alpha is
        // flagged as infinite.
        work.flagged[i] = alpha > threshold * std::fabs(work.beta[i]) ? 1 : 0;
        work.flaggedCount += work.flagged[i];
    }
    work.stationaryCount = n - work.flaggedCount;
    return work.stationaryCount;
}

int ReorderGeneralizedSchur(double* output, long n, QzWork& work) {
    if (work.flaggedCount == 0) {
        for (long j = 0; j < n; ++j)
            for (long i = 0; i < n; ++i) output[i + j * n] = i == j ? 1.0 : 0.0;
        return 0;
    }
    long selected = 0;
    work.info = QzReorder(work.flagged.data(), work.s.data(), work.t.data(), work.q.data(),
                          work.z.data(), n, work.alphar.data(), work.alphai.data(),
                          work.beta.data(), &selected);
    if (work.info != 0) return work.info;
    work.flaggedCount = selected;
    work.stationaryCount = n - selected;
    // After the reordering the flagged roots occupy the leading positions.
    for (long i = 0; i < n; ++i) work.flagged[i] = i < work.flaggedCount ? 1 : 0;
    const long c = work.stationaryCount;
    // Output has c rows, hence the stride c. With n = 3 and c = 2, rows 0 and 1 are columns 1 and
    // 2 of Q; with c = 0 nothing is written.
    for (long r = 0; r < c; ++r)
        for (long j = 0; j < n; ++j) output[r + j * c] = work.q[j + (n - c + r) * n];
    return 0;
}
