/*
 * Solves dense column-major linear systems by elimination with row pivoting. DecomposeLU
 * overwrites a matrix with its factors and records the row swaps, and SolveLU then uses both for
 * as many right-hand sides as needed, for A or its transpose. SolveGaussian does everything in one
 * call on copies. They return 1 on success and 0 on failure.
 */
#include "numeric/lu.h"

#include <cmath>
#include <utility>
#include <vector>

#include "core/missing.h"
#include "numeric/machine.h"

// On failure A may already be partly reduced, and pivots is filled only up to the failing column.
int DecomposeLU(double* A, long n, long* pivots, double* scales, int* success) {
    auto at = [A, n](long i, long j) -> double& { return A[i + j * n]; };
    auto finish = [success](int ok) {
        if (success) *success = ok;
        return ok;
    };
    for (long i = 0; i < n; ++i) {
        double big = 0.0;
        for (long j = 0; j < n; ++j) {
            const double a = at(i, j);
            if (!IsValidValue(a)) return finish(0);
            big = std::fmax(big, std::fabs(a));
        }
        // A zero row means a singular matrix, and its reciprocal below would be infinite.
        if (big == 0.0) return finish(0);
        scales[i] = 1.0 / big;
    }
    for (long k = 0; k < n; ++k) {
        long p = k;
        double best = 0.0;
        for (long i = k; i < n; ++i) {
            // Sizes are relative to the row's largest original element. With rows (10, 10000) and
            // (1, 1) the first column gives 0.001 and 1, so the second row is chosen although 10
            // is larger.
            const double size = std::fabs(at(i, k)) * scales[i];
            if (size > best) {
                best = size;
                p = i;
            }
        }
        if (!(best > MachineEpsilon)) return finish(0);
        pivots[k] = p;
        if (p != k) {
            // Whole rows move, including the multipliers already stored on the left, so SolveLU
            // can apply all swaps before it substitutes.
            for (long j = 0; j < n; ++j) std::swap(at(k, j), at(p, j));
            // The scale must follow its row, or later columns would weigh the wrong one.
            std::swap(scales[k], scales[p]);
        }
        const double inv = 1.0 / at(k, k);
        // The multipliers of L stay below the diagonal; its unit diagonal is implied.
        for (long i = k + 1; i < n; ++i) at(i, k) *= inv;
        for (long j = k + 1; j < n; ++j) {
            const double u = at(k, j);
            if (u == 0.0) continue;
            double* col = A + j * n;
            const double* lk = A + k * n;
            for (long i = k + 1; i < n; ++i) col[i] -= lk[i] * u;
        }
    }
    return finish(1);
}

int SolveLU(const double* factors, double* b, long n, const long* pivots, const double* /*scales*/,
            int transposed) {
    auto at = [factors, n](long i, long j) { return factors[i + j * n]; };
    // All pivots are checked before b is changed. On failure b is filled with missing values.
    for (long k = 0; k < n; ++k) {
        const double d = at(k, k);
        if (d == 0.0 || !IsValidValue(d) || pivots[k] < k || pivots[k] >= n) {
            for (long i = 0; i < n; ++i) b[i] = MissingValue;
            return 0;
        }
    }
    if (!transposed) {
        // P A = L U: apply the swaps, then L y = P b, U x = y.
        for (long k = 0; k < n; ++k)
            if (pivots[k] != k) std::swap(b[k], b[pivots[k]]);
        for (long j = 0; j < n; ++j) {
            const double bj = b[j];
            if (bj != 0.0)
                for (long i = j + 1; i < n; ++i) b[i] -= at(i, j) * bj;
        }
        for (long j = n - 1; j >= 0; --j) {
            b[j] /= at(j, j);
            const double bj = b[j];
            if (bj != 0.0)
                for (long i = 0; i < j; ++i) b[i] -= at(i, j) * bj;
        }
    } else {
        // A' = U' L' P: U' z = b, L' w = z, x = P' w.
        for (long j = 0; j < n; ++j) {
            double s = b[j];
            for (long i = 0; i < j; ++i) s -= at(i, j) * b[i];
            b[j] = s / at(j, j);
        }
        // No division here, because L has a unit diagonal.
        for (long j = n - 1; j >= 0; --j) {
            double s = b[j];
            for (long i = j + 1; i < n; ++i) s -= at(i, j) * b[i];
            b[j] = s;
        }
        // Undoing the interchanges takes them in reverse: pivots {1, 2, 2} turn (a, b, c) into (b,
        // c, a) going forward, and this loop turns that back.
        for (long k = n - 1; k >= 0; --k)
            if (pivots[k] != k) std::swap(b[k], b[pivots[k]]);
    }
    return 1;
}

int SolveGaussian(const double* A, const double* b, double* x, long n) {
    if (n <= 0) return 1;
    // Working copies keep A and b unchanged and let x be the same array as b.
    std::vector<double> a(A, A + n * n), r(b, b + n);
    auto at = [&a, n](long i, long j) -> double& { return a[static_cast<size_t>(i + j * n)]; };
    auto fail = [x, n] {
        for (long i = 0; i < n; ++i) x[i] = MissingValue;
        return 0;
    };
    double scale = 0.0;
    for (double v : a) {
        if (!IsValidValue(v)) return fail();
        // The largest element of the whole matrix sets the singularity threshold, so scaling all
        // of A does not alter the verdict.
        scale = std::fmax(scale, std::fabs(v));
    }
    for (long k = 0; k < n; ++k) {
        long p = k;
        for (long i = k + 1; i < n; ++i)
            if (std::fabs(at(i, k)) > std::fabs(at(p, k))) p = i;
        if (!(std::fabs(at(p, k)) > MachineEpsilon * scale)) return fail();
        if (p != k) {
            for (long j = k; j < n; ++j) std::swap(at(k, j), at(p, j));
            std::swap(r[k], r[p]);
        }
        for (long i = k + 1; i < n; ++i) {
            const double f = at(i, k) / at(k, k);
            // Column k itself is not cleared, since back substitution reads only the elements
            // right of the diagonal.
            for (long j = k + 1; j < n; ++j) at(i, j) -= f * at(k, j);
            r[i] -= f * r[k];
        }
    }
    for (long i = n - 1; i >= 0; --i) {
        double s = r[i];
        for (long j = i + 1; j < n; ++j) s -= at(i, j) * x[j];
        x[i] = s / at(i, i);
    }
    // b was not checked on entry; a missing element there surfaces in x and is caught here, as is
    // overflow.
    for (long i = 0; i < n; ++i)
        if (!IsValidValue(x[i])) return fail();
    return 1;
}
