/*
 * Factorises dense column-major matrices in three independent ways. DecomposeQR hands the work to
 * the LAPACK binding and only handles its failure. DecomposeSVD rotates pairs of columns of A
 * until they are mutually orthogonal, applying the same rotations to V; the column lengths are
 * then the singular values and the scaled columns form U. Columns with a zero singular value have
 * no direction of their own and go to CompleteOrthonormal. GramSchmidtColumns orthonormalises in
 * place without any rotation.
 */
#include "numeric/qrsvd.h"

#include <algorithm>
#include <cmath>

#include "core/missing.h"
#include "numeric/lapack_binding.h"
#include "numeric/machine.h"
#include "numeric/vecops.h"

int DecomposeQR(const double* A, long n, double* Q, double* R, std::vector<double>& work) {
    if (n <= 0) return 0;
    const int info = HouseholderQR(A, n, n, Q, R, work);
    if (info != 0)
        for (long i = 0; i < n * n; ++i) Q[i] = R[i] = MissingValue;
    return info;
}

namespace {

// Fills the columns of U (rows x columns) listed in empty with unit vectors orthogonal to
// every other column, by orthogonalising the coordinate vectors in turn.
void CompleteOrthonormal(double* U, long rows, long columns, const std::vector<long>& empty,
                         double* v) {
    std::vector<char> filled(static_cast<size_t>(columns), 1);
    for (long c : empty) filled[c] = 0;
    // Never reset between columns: the part of a coordinate vector left after projection can only
    // shrink as more columns are filled, so a rejected candidate need not be tried again.
    long candidate = 0;
    for (long c : empty) {
        for (; candidate < rows; ++candidate) {
            for (long i = 0; i < rows; ++i) v[i] = i == candidate ? 1.0 : 0.0;
            // The second pass removes the components that rounding leaves behind when the first
            // pass cancels much of v.
            for (int pass = 0; pass < 2; ++pass)
                for (long j = 0; j < columns; ++j)
                    if (filled[j]) VecAxpy(v, U + j * rows, rows, -VecDot(v, U + j * rows, rows));
            const double norm = std::sqrt(VecDot(v, v, rows));
            if (norm > 0.5) {
                for (long i = 0; i < rows; ++i) U[i + c * rows] = v[i] / norm;
                filled[c] = 1;
                ++candidate;
                break;
            }
        }
    }
}

}  // namespace

int DecomposeSVD(double* A, long m, long n, double* s, double* V, double* work) {
    if (n <= 0) return 0;
    if (m < n) {
        // Pad to n x n in place, from the last column backwards.
        for (long j = n - 1; j >= 0; --j) {
            // Going backwards keeps unread entries intact. With m = 2 and n = 3 the last column
            // moves from slots 4 and 5 to 6 and 7, slot 8 becomes 0, and the earlier columns are
            // still in place.
            for (long i = n - 1; i >= m; --i) A[i + j * n] = 0.0;
            for (long i = m - 1; i >= 0; --i) A[i + j * n] = A[i + j * m];
        }
        m = n;
    }
    std::vector<double> own;
    if (!work) {
        // m is already at least n here, so this covers the vector of m entries that
        // CompleteOrthonormal needs.
        own.resize(static_cast<size_t>(m));
        work = own.data();
    }
    for (long j = 0; j < n; ++j)
        for (long i = 0; i < n; ++i) V[i + j * n] = i == j ? 1.0 : 0.0;
    for (long i = 0; i < m * n; ++i)
        if (!IsValidValue(A[i])) {
            for (long j = 0; j < n; ++j) s[j] = MissingValue;
            return 1;
        }
    // Columns shrunk to rounding noise of the whole matrix take no part in rotations and
    // count as zero singular values.
    double frob = 0.0;
    for (long i = 0; i < m * n; ++i) frob += A[i] * A[i];
    const double negligible = kDoubleEpsilon * kDoubleEpsilon * frob;
    bool converged = false;
    for (int sweep = 0; sweep < 80 && !converged; ++sweep) {
        // Holds only if a whole sweep makes no rotation, since one rotation can disturb pairs
        // already treated in that sweep.
        converged = true;
        for (long p = 0; p < n - 1; ++p)
            for (long q = p + 1; q < n; ++q) {
                double* ap = A + p * m;
                double* aq = A + q * m;
                const double alpha = VecDot(ap, ap, m);
                const double beta = VecDot(aq, aq, m);
                const double gamma = VecDot(ap, aq, m);
                if (alpha <= negligible || beta <= negligible) continue;
                // The test is relative to the column lengths, so it does not depend on the scale
                // of A. It also keeps gamma = 0 out of the division for zeta.
                if (gamma == 0.0 || std::fabs(gamma) <= kDoubleEpsilon * std::sqrt(alpha * beta)) continue;
                converged = false;
                const double zeta = (beta - alpha) / (2.0 * gamma);
                // The smaller root of t^2 + 2 zeta t - 1 = 0, so the angle is at most 45 degrees.
                // For alpha = beta = 2 and gamma = 1, zeta = 0 and t = 1, and the squared lengths
                // become 1 and 3.
                const double t = std::copysign(1.0, zeta) / (std::fabs(zeta) + std::hypot(1.0, zeta));
                const double c = 1.0 / std::hypot(1.0, t);
                const double sn = c * t;
                for (long i = 0; i < m; ++i) {
                    const double x = ap[i], y = aq[i];
                    ap[i] = c * x - sn * y;
                    aq[i] = sn * x + c * y;
                }
                double* vp = V + p * n;
                double* vq = V + q * n;
                for (long i = 0; i < n; ++i) {
                    const double x = vp[i], y = vq[i];
                    vp[i] = c * x - sn * y;
                    vq[i] = sn * x + c * y;
                }
            }
    }
    for (long j = 0; j < n; ++j) {
        // The same cutoff as in the sweeps, so a column that was excluded from rotations gets
        // exactly 0 and is replaced rather than scaled up from noise.
        const double norm2 = VecDot(A + j * m, A + j * m, m);
        s[j] = norm2 <= negligible ? 0.0 : std::sqrt(norm2);
    }
    // Largest first: a selection sort that moves the columns of U and V along.
    for (long i = 0; i < n; ++i) {
        long k = i;
        for (long j = i + 1; j < n; ++j)
            if (s[j] > s[k]) k = j;
        if (k != i) {
            std::swap(s[i], s[k]);
            std::swap_ranges(A + i * m, A + (i + 1) * m, A + k * m);
            std::swap_ranges(V + i * n, V + (i + 1) * n, V + k * n);
        }
    }
    std::vector<long> empty;
    for (long j = 0; j < n; ++j) {
        if (s[j] > 0.0)
            VecScale(A + j * m, m, 1.0 / s[j]);
        else
            empty.push_back(j);
    }
    if (!empty.empty()) CompleteOrthonormal(A, m, n, empty, work);
    if (!converged) return 1;
    return 0;
}

void GramSchmidtColumns(double* A, long rows, long columns, double* work) {
    std::vector<double> own;
    if (!work) {
        own.resize(static_cast<size_t>(std::max(rows, 1L)));
        work = own.data();
    }
    for (long j = 0; j < columns; ++j) {
        double* a = A + j * rows;
        // The projections below read this copy while a changes. Taking them from a instead would
        // turn the method into modified Gram-Schmidt.
        VecCopy(a, work, rows);
        for (long k = 0; k < j; ++k) {
            const double* q = A + k * rows;
            VecAxpy(a, q, rows, -VecDot(work, q, rows));
        }
        const double norm = std::sqrt(VecDot(a, a, rows));
        if (norm != 0.0) VecScale(a, rows, 1.0 / norm);
    }
}
