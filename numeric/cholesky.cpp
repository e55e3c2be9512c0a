/*
 * Factors packed symmetric matrices and builds inverses, log determinants, quadratic forms and
 * reordered factors on that one factorisation. FactorPacked does the numerical work and reports
 * rank, first deficient pivot and missing values; FactorInvertPacked turns its result into the
 * form the mode asks for, through InvertPackedLower and then the product of the inverse factor
 * with its transpose. Most work overwrites the caller's packed matrix, so a routine that must
 * preserve its input copies it first. The Gauss-Jordan inverse for general matrices is separate
 * and serves LongRunFactor.
 */
#include "numeric/cholesky.h"

#include <cmath>
#include <vector>

#include "core/missing.h"
#include "numeric/gaussjordan.h"
#include "numeric/matops.h"
#include "numeric/vecops.h"

namespace {

struct FactorResult {
    long rank = 0;
    double logDet = 0.0;
    bool missing = false;  // stopped at a missing value
    long deficientPivot = 0;  // 1-based, 0 when every pivot was regular
};

// Row-oriented Cholesky of packed S: row i of L needs only rows 0..i, all contiguous.
FactorResult FactorPacked(double* S, long n, double tolerance, const double* reference) {
    FactorResult r;
    for (long i = 0; i < n; ++i) {
        double* ri = S + PackedIndex(i, 0);
        // The row is checked before it is used, so a missing element stops the work with this row
        // unchanged and the earlier rows already factored.
        for (long j = 0; j <= i; ++j)
            if (!IsValidValue(ri[j])) {
                r.missing = true;
                r.rank = 0;
                r.deficientPivot = i + 1;
                return r;
            }
        for (long j = 0; j < i; ++j) {
            const double* rj = S + PackedIndex(j, 0);
            const double ljj = rj[j];
            // A zeroed pivot cannot be divided by; giving 0 below it makes its whole column of the
            // factor 0.
            ri[j] = ljj > 0.0 ? (ri[j] - VecDot(ri, rj, j)) / ljj : 0.0;
        }
        // Row i is overwritten only when its turn comes, so this is still the original diagonal
        // element, which the rank test needs when there is no reference.
        const double own = ri[i];
        const double d = own - VecDot(ri, ri, i);
        if (!IsValidValue(d)) {
            r.missing = true;
            r.rank = 0;
            r.deficientPivot = i + 1;
            return r;
        }
        const double base = reference ? reference[PackedIndex(i, i)] : own;
        // For S with rows (4, 2) and (2, 1), the first pivot is 4 and L(2, 1) = 1, so the second
        // is 1 - 1 = 0: rank 1, deficient pivot 2. The determinant is the product of the d, hence
        // the sum of their logs.
        if (d > 0.0 && d > tolerance * std::fabs(base)) {
            ri[i] = std::sqrt(d);
            r.logDet += std::log(d);
            ++r.rank;
        } else {
            // The pivot is zeroed; the row's left part stays, so that L L' = S still holds
            // for an exactly dependent row, and the column below becomes 0.
            ri[i] = 0.0;
            if (r.deficientPivot == 0) r.deficientPivot = i + 1;
        }
    }
    return r;
}

// S^-1 = Linv' Linv = sum over k of r_k r_k', r_k row k of Linv.
void FullInverseFromInverseFactor(double* S, long n) {
    // The sum needs its own storage because the rows of the inverse factor are still being read
    // from S.
    std::vector<double> out(static_cast<size_t>(PackedSize(n)), 0.0);
    for (long k = 0; k < n; ++k) PackedAddOuter(out.data(), S + PackedIndex(k, 0), k + 1);
    VecCopy(out.data(), S, PackedSize(n));
}

double Tolerance(int mode) {
    return (mode == kCholInverseStrict || mode == kCholFactorStrict) ? kStrictRankFactor * MachineEpsilon
                                                                      : MachineEpsilon;
}

}  // namespace

void InvertPackedLower(double* L, long n) {
    if (n <= 0) return;
    // Row i must stay intact while its elements weight the earlier rows, so the sums collect here.
    // Rows before i are already inverted: for rows (2) and (1, 4), the first becomes 0.5 and the
    // second -0.25 * 1 * 0.5 = -0.125 and 0.25.
    std::vector<double> acc(static_cast<size_t>(n));
    for (long i = 0; i < n; ++i) {
        double* ri = L + PackedIndex(i, 0);
        const double inv = ri[i] != 0.0 ? 1.0 / ri[i] : 0.0;
        // row i of the inverse = -inv * sum over k < i of L(i, k) * (row k of the inverse)
        for (long j = 0; j < i; ++j) acc[j] = 0.0;
        for (long k = 0; k < i; ++k) VecAxpy(acc.data(), L + PackedIndex(k, 0), k + 1, ri[k]);
        for (long j = 0; j < i; ++j) ri[j] = -inv * acc[j];
        ri[i] = inv;
    }
}

long FactorInvertPacked(double* S, long n, int mode, double* logDet, const double* reference, long* deficientPivot) {
    if (deficientPivot) *deficientPivot = 0;
    if (n <= 0) {
        if (logDet) *logDet = 0.0;
        return 0;
    }
    const FactorResult r = FactorPacked(S, n, Tolerance(mode), reference);
    if (deficientPivot) *deficientPivot = r.deficientPivot;
    if (logDet) *logDet = r.missing ? MissingValue : r.logDet;
    if (r.missing) return 0;
    // The inverse is formed from the inverted factor, so this step must come before the full
    // inverse. The log determinant is already known from the pivots.
    if (mode == kCholInvertFactor || mode == kCholInverse || mode == kCholInverseStrict)
        InvertPackedLower(S, n);
    if (mode == kCholInverse || mode == kCholInverseStrict) FullInverseFromInverseFactor(S, n);
    return r.rank;
}

long InvertPackedSemidefinite(double* S, long n, double* T, const double* reference, int* flags) {
    if (n <= 0) return 0;
    const FactorResult r = FactorPacked(S, n, Tolerance(kCholFactorStrict), reference);
    if (r.missing) {
        for (long i = 0; i < n * n; ++i) T[i] = MissingValue;
        if (flags)
            for (long i = 0; i < n; ++i) flags[i] = 0;
        return 0;
    }
    std::vector<char> regular(static_cast<size_t>(n));
    for (long i = 0; i < n; ++i) {
        double& d = S[PackedIndex(i, i)];
        regular[i] = d > 0.0;
        // The column below a deficient pivot is 0, so a 1 on the diagonal makes the factor
        // invertible without disturbing the other rows. The row then contributes the 0 block of T
        // S T'.
        if (!regular[i]) d = 1.0;
        if (flags) flags[i] = regular[i] ? 1 : 0;
    }
    InvertPackedLower(S, n);
    for (long i = 0; i < n * n; ++i) T[i] = 0.0;
    long top = 0, bottom = n - 1;
    for (long i = 0; i < n; ++i) {
        // With three pivots of which the second is deficient, factor rows 0, 1, 2 go to rows 0, 2,
        // 1 of T.
        const long row = regular[i] ? top++ : bottom--;
        const double* ri = S + PackedIndex(i, 0);
        for (long c = 0; c <= i; ++c) T[row + c * n] = ri[c];
    }
    return r.rank;
}

long FactorPackedInOrder(const double* S, long n, double* out, const long* order) {
    if (n <= 0) return 0;
    std::vector<char> seen(static_cast<size_t>(n), 0);
    for (long i = 0; i < n; ++i) {
        const long o = order[i];
        // The whole order is checked before anything is written, so out is untouched on a return
        // of -1.
        if (o < 1 || o > n || seen[o - 1]) return -1;
        seen[o - 1] = 1;
    }
    std::vector<double> p(static_cast<size_t>(PackedSize(n)));
    for (long i = 0; i < n; ++i)
        for (long j = 0; j <= i; ++j) {
            const long a = order[i] - 1, b = order[j] - 1;
            // Only the lower triangle is stored, so the indices are swapped when the reordered
            // element falls above the diagonal.
            p[PackedIndex(i, j)] = a >= b ? S[PackedIndex(a, b)] : S[PackedIndex(b, a)];
        }
    const long rank = FactorInvertPacked(p.data(), n, kCholFactor, nullptr, nullptr);
    for (long i = 0; i < n * n; ++i) out[i] = 0.0;
    // Both indices go back to the original numbering, so the result need not be lower triangular:
    // the order 2, 1 puts L(2, 1) in out(1, 2).
    for (long i = 0; i < n; ++i)
        for (long j = 0; j <= i; ++j) out[(order[i] - 1) + (order[j] - 1) * n] = p[PackedIndex(i, j)];
    return rank;
}

int LongRunFactor(const double* S, const double* A, double* out, long n) {
    if (n <= 0) return 0;
    const size_t nn = static_cast<size_t>(n * n);
    // A is inverted in a copy because the original is needed again for the final product.
    std::vector<double> ainv(A, A + nn);
    const int status = InvertGaussJordan(ainv.data(), n, nullptr, nullptr, nullptr);
    if (status != 0) {
        for (size_t i = 0; i < nn; ++i) out[i] = MissingValue;
        return status;
    }
    std::vector<double> m(static_cast<size_t>(PackedSize(n))), full(nn);
    // With M = A^-1 S A^-1' = L L', the product A L satisfies (A L)(A L)' = A M A' = S.
    PackedASAt(S, ainv.data(), m.data(), nullptr, n, n);
    FactorInvertPacked(m.data(), n, kCholFactor, nullptr, nullptr);
    UnpackLowerTriangle(m.data(), full.data(), n);
    MulMatMat(A, full.data(), out, n, n, n);
    return 0;
}

int InvertGaussJordan(double* A, long n, long* intWork, double* work, double* determinant) {
    double det = 1.0;
    // Called at each step k with the chosen pivot row p; returning false stops the elimination.
    // The determinant is the product of the pivots, with its sign flipped for each row exchange.
    const int status = GaussJordanInvert(A, n, intWork, work, [&](long k, long p, double big) {
        const double pivot = A[p + k * n];
        if (!IsValidValue(pivot) || !IsValidValue(big)) {
            det = MissingValue;
            return false;
        }
        if (std::fabs(pivot) < 1e-11) {
            det = 0.0;
            return false;
        }
        if (p != k) det = -det;
        det *= pivot;
        return true;
    });
    if (determinant) *determinant = det;
    return status;
}

int LogDetAndQuadForm(double* S, const double* u, long n, double* q, double* logDet) {
    auto fail = [&] {
        *q = MissingValue;
        *logDet = MissingValue;
        return 0;
    };
    if (n == 1) {
        const double s = S[0];
        if (!IsValidValue(s) || s <= 0.0) return fail();
        *q = u[0] * u[0] / s;
        *logDet = std::log(s);
        return 1;
    }
    if (n <= 0) {
        *q = 0.0;
        *logDet = 0.0;
        return 1;
    }
    double ld = 0.0;
    // Any rank below n fails, including the 0 returned for a missing value. On success S holds
    // L^-1, which the loop below relies on.
    if (FactorInvertPacked(S, n, kCholInvertFactor, &ld, nullptr) < n) return fail();
    double sum = 0.0;
    for (long i = 0; i < n; ++i) {
        // z is element i of L^-1 u, and the squares add up to u'S^-1 u. For S with rows (4, 2) and
        // (2, 5) and u = (2, 3), z is 1 and 1, so q = 2, and logDet = log 16.
        const double z = VecDot(S + PackedIndex(i, 0), u, i + 1);
        sum += z * z;
    }
    *q = sum;
    *logDet = ld;
    return 1;
}
