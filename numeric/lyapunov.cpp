/*
 * Finds the stationary covariance, mean and unit-root projector of a linear state equation by
 * working in Schur coordinates. SolveLyapunovSchur factors A, moves the flagged roots to the
 * front, rotates the shock covariance into the trailing coordinates, solves a Stein equation there
 * and rotates the result back. SolveSteinQuasiTriangular reduces that equation to systems of 1, 2
 * or 4 unknowns, which SolveSmall eliminates. The reordering must come before the split into k
 * flagged and p stationary columns, because all later offsets rest on it.
 */
#include "numeric/lyapunov.h"

#include <cmath>
#include <vector>

#include "core/missing.h"
#include "numeric/lapack_binding.h"
#include "numeric/lu.h"
#include "numeric/matops.h"

namespace {

// Solves the small dense system M y = r (size k <= 4) by elimination with pivoting.
bool SolveSmall(double* M, double* r, int k) {
    // M is stored by rows, and both arguments are overwritten: r ends up holding the solution.
    for (int c = 0; c < k; ++c) {
        int p = c;
        for (int i = c + 1; i < k; ++i)
            if (std::fabs(M[i * k + c]) > std::fabs(M[p * k + c])) p = i;
        // The negated comparison also rejects a NaN pivot, which a plain "less than" test would
        // let through.
        if (!(std::fabs(M[p * k + c]) > 1e-14)) return false;
        if (p != c) {
            for (int j = 0; j < k; ++j) std::swap(M[c * k + j], M[p * k + j]);
            std::swap(r[c], r[p]);
        }
        for (int i = c + 1; i < k; ++i) {
            const double f = M[i * k + c] / M[c * k + c];
            for (int j = c; j < k; ++j) M[i * k + j] -= f * M[c * k + j];
            r[i] -= f * r[c];
        }
    }
    // Back substitution runs upward because r[j] for j > i must already hold solved unknowns.
    for (int i = k - 1; i >= 0; --i) {
        double s = r[i];
        for (int j = i + 1; j < k; ++j) s -= M[i * k + j] * r[j];
        r[i] = s / M[i * k + i];
    }
    return true;
}

}  // namespace

int SolveSteinQuasiTriangular(const double* T, const double* Q, double* X, long p) {
    if (p <= 0) return 1;
    auto t = [T, p](long i, long j) { return T[i + j * p]; };
    auto x = [X, p](long i, long j) -> double& { return X[i + j * p]; };
    // Diagonal blocks: start and size.
    std::vector<long> start, size;
    for (long i = 0; i < p;) {
        // A nonzero subdiagonal element marks a 2 x 2 block. For p = 3 with only t(1, 0) nonzero
        // there, the starts are 0 and 2 and the sizes 2 and 1.
        const long b = (i + 1 < p && t(i + 1, i) != 0.0) ? 2 : 1;
        start.push_back(i);
        size.push_back(b);
        i += b;
    }
    const long nb = static_cast<long>(start.size());
    for (long i = 0; i < p * p; ++i) X[i] = 0.0;
    // Both buffers keep a stride of 2, even for a block with a single row.
    std::vector<double> H(static_cast<size_t>(2 * p)), G(static_cast<size_t>(2 * p));
    // Rows go bottom up, since H needs the full rows of X below the current block, including their
    // mirrored parts.
    for (long bi = nb - 1; bi >= 0; --bi) {
        const long i0 = start[bi], si = size[bi], iEnd = i0 + si;
        // H(r, l) = sum over c >= iEnd of T(i0 + r, c) X(c, l), rows below the block known.
        for (long r = 0; r < si; ++r)
            for (long l = 0; l < p; ++l) {
                double s = 0.0;
                for (long c = iEnd; c < p; ++c) s += t(i0 + r, c) * x(c, l);
                H[r + 2 * l] = s;
            }
        // Columns run from the diagonal block leftward, so that G finds the columns to the right
        // solved. Blocks above the diagonal are filled by symmetry.
        for (long bj = bi; bj >= 0; --bj) {
            const long j0 = start[bj], sj = size[bj], jEnd = j0 + sj;
            // G(r, l) = (T_ii X_i,l + H(r, l)) for the columns l >= jEnd (all known).
            for (long r = 0; r < si; ++r)
                for (long l = jEnd; l < p; ++l) {
                    double s = H[r + 2 * l];
                    for (long c = 0; c < si; ++c) s += t(i0 + r, i0 + c) * x(i0 + c, l);
                    G[r + 2 * l] = s;
                }
            double rhs[4], M[16];
            const int k = static_cast<int>(si * sj);
            for (long r = 0; r < si; ++r)
                for (long c = 0; c < sj; ++c) {
                    double s = Q[(i0 + r) + (j0 + c) * p];
                    for (long l = jEnd; l < p; ++l) s += G[r + 2 * l] * t(j0 + c, l);
                    // Within the block's own columns just H is known; the T_ii X_ij part stays on
                    // the left-hand side in M.
                    for (long l = j0; l < jEnd; ++l) s += H[r + 2 * l] * t(j0 + c, l);
                    rhs[r + si * c] = s;
                }
            // X_ij - T_ii X_ij T_jj' = rhs, unknowns ordered (r, c) -> r + si c.
            for (long r = 0; r < si; ++r)
                for (long c = 0; c < sj; ++c)
                    for (long r2 = 0; r2 < si; ++r2)
                        for (long c2 = 0; c2 < sj; ++c2) {
                            // For 1 x 1 blocks with values 0.5 and 0.8 this is 1 - 0.4 = 0.6. Two
                            // roots whose product is 1 give 0, which SolveSmall refuses.
                            const double v = (r == r2 && c == c2 ? 1.0 : 0.0) -
                                             t(i0 + r, i0 + r2) * t(j0 + c, j0 + c2);
                            M[(r + si * c) * k + (r2 + si * c2)] = v;
                        }
            if (!SolveSmall(M, rhs, k)) return 0;
            for (long r = 0; r < si; ++r)
                for (long c = 0; c < sj; ++c) {
                    // In a 2 x 2 diagonal block each off-diagonal pair is written twice with the
                    // same value on both sides, so X stays exactly symmetric despite rounding.
                    x(i0 + r, j0 + c) = rhs[r + si * c];
                    x(j0 + c, i0 + r) = rhs[r + si * c];
                }
        }
    }
    return 1;
}

long SolveLyapunovSchur(const double* A, const double* SW, const double* F, const double* Z,
                        long n, long m, double* P, double* Pinf, double* mean, QzWork& work) {
    // Failures can come after P or Pinf has been filled, so every requested output is overwritten.
    auto fail = [&]() -> long {
        for (long i = 0; i < PackedSize(n); ++i) {
            P[i] = MissingValue;
            if (Pinf) Pinf[i] = MissingValue;
        }
        if (mean)
            for (long i = 0; i < n; ++i) mean[i] = MissingValue;
        return -1;
    };
    if (n <= 0) return 0;
    if (GeneralizedSchur(A, n, work, kLyapunovUnitThreshold) < 0) return fail();
    // With no root or all roots flagged there is nothing to separate, and the reordering is
    // skipped.
    if (work.flaggedCount > 0 && work.flaggedCount < n) {
        long selected = 0;
        work.info = QzReorder(work.flagged.data(), work.s.data(), work.t.data(), work.q.data(),
                              work.z.data(), n, work.alphar.data(), work.alphai.data(),
                              work.beta.data(), &selected);
        if (work.info != 0) return fail();
        work.flaggedCount = selected;
        work.stationaryCount = n - selected;
        for (long i = 0; i < n; ++i) work.flagged[i] = i < selected ? 1 : 0;
    }
    const long k = work.flaggedCount, p = n - k;
    // With B = I, T = Q'Z is orthogonal and triangular, so diagonal with entries +-1, and
    // Z'A Z = T S: the rows of S whose T diagonal is negative change sign.
    std::vector<double> schur(work.s);
    // The signs are changed in a copy, so work.s still matches the other factors in work. A
    // diagonal -1 in T with -0.5 in S gives the root 0.5.
    for (long i = 0; i < n; ++i)
        if (work.t[i + i * n] < 0.0)
            for (long j = 0; j < n; ++j) schur[i + j * n] = -schur[i + j * n];
    // U2'A equals the trailing Schur block times U2', so U2'x follows its own stationary
    // recursion, free of the flagged directions.
    const double* U2 = work.z.data() + k * n;  // basis of the stationary directions
    // Shock covariance in the state coordinates, then in the stationary Schur coordinates.
    std::vector<double> omegaStore;
    const double* omega = SW;
    if (F) {
        omegaStore.resize(static_cast<size_t>(PackedSize(n)));
        PackedASAt(SW, F, omegaStore.data(), nullptr, n, m);
        omega = omegaStore.data();
    }
    // P stays zero when every root is flagged.
    for (long i = 0; i < PackedSize(n); ++i) P[i] = 0.0;
    if (p > 0) {
        std::vector<double> q2(static_cast<size_t>(PackedSize(p))), q2full(static_cast<size_t>(p * p)),
            s22(static_cast<size_t>(p * p)), x(static_cast<size_t>(p * p)), xp(static_cast<size_t>(PackedSize(p)));
        PackedAtSA(omega, U2, q2.data(), nullptr, n, p);
        PackedToFull(q2.data(), q2full.data(), p);
        // The trailing block is copied with everything below the first subdiagonal set to exact
        // zero.
        for (long j = 0; j < p; ++j)
            for (long i = 0; i < p; ++i) s22[i + j * p] = i > j + 1 ? 0.0 : schur[(k + i) + (k + j) * n];
        if (!SolveSteinQuasiTriangular(s22.data(), q2full.data(), x.data(), p)) return fail();
        FullToPacked(x.data(), xp.data(), p, p, 0);
        PackedASAt(xp.data(), U2, P, nullptr, n, p);
    }
    if (Pinf) {
        if (k > 0)
            PackedOuterCrossProduct(work.z.data(), work.z.data(), Pinf, n, k);
        else
            for (long i = 0; i < PackedSize(n); ++i) Pinf[i] = 0.0;
    }
    if (mean) {
        for (long i = 0; i < n; ++i) mean[i] = 0.0;
        if (Z && p > 0) {
            std::vector<double> c(static_cast<size_t>(p)), ims(static_cast<size_t>(p * p)),
                y(static_cast<size_t>(p));
            MulMatTransVec(U2, Z, c.data(), n, p);
            // The mean in Schur coordinates solves (I - S22) y = U2'Z, and U2 y takes it back to
            // the state coordinates.
            for (long j = 0; j < p; ++j)
                for (long i = 0; i < p; ++i)
                    ims[i + j * p] = (i == j ? 1.0 : 0.0) - (i > j + 1 ? 0.0 : schur[(k + i) + (k + j) * n]);
            if (!SolveGaussian(ims.data(), c.data(), y.data(), p)) return fail();
            MulMatVec(U2, y.data(), mean, n, p);
        }
    }
    return k;
}

// With F null, SW itself serves as the state shock covariance. Flagged roots still count as
// success, as the returned count is then positive.
int UnconditionalCovariance(const double* A, const double* SW, double* P, long n) {
    QzWork work;
    return SolveLyapunovSchur(A, SW, nullptr, nullptr, n, n, P, nullptr, nullptr, work) < 0 ? 0 : 1;
}
