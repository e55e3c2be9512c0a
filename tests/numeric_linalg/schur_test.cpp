// Generalized Schur (QZ) forms, reordering and the Lyapunov solver.
#include <cmath>
#include <complex>

#include <gtest/gtest.h>

#include "core/missing.h"
#include "numeric/lapack_binding.h"
#include "numeric/lyapunov.h"
#include "numeric/matops.h"
#include "numeric/qz.h"
#include "reference.h"

using ref::Mat;
using ref::Near;

namespace {

// Checks the factorization of A against the identity, its reordering, and the Lyapunov solutions
// built on it, by putting results back into their defining equations. QzWork carries the factors
// from GeneralizedSchur to ReorderGeneralizedSchur or QzSwap, so the factorization has to come
// first. CheckForm is run before and after reordering, because the factors change while A must
// still be recovered. The Lyapunov tests unpack the covariance and measure what is left of P = A P
// A' + F SW F' and mean = A mean + Z.
Mat FromVec(const std::vector<double>& v, long n) {
    Mat m(n, n);
    m.v = v;
    return m;
}

// Smallest singular value of A - lambda I (complex), zero for an eigenvalue.
double SmallestSingular(const Mat& A, std::complex<double> lambda) {
    const long n = A.r;
    std::vector<std::complex<double>> a(n * n), u(n * n), vh(n * n);
    for (long j = 0; j < n; ++j)
        for (long i = 0; i < n; ++i) a[i + j * n] = A(i, j) - (i == j ? lambda : 0.0);
    std::vector<double> s(n);
    // A non-void function cannot use ASSERT_EQ, so a failed decomposition is recorded and the
    // function goes on.
    EXPECT_EQ(ComplexSVD(a.data(), n, n, s.data(), u.data(), vh.data()), 0);
    // Taking the last value as the smallest relies on the singular values coming in descending
    // order.
    return s[n - 1];
}

void CheckForm(const Mat& A, const QzWork& w) {
    const long n = A.r;
    // T is a matrix in this scope, which is why the transposes below are spelled ref::T.
    const Mat Q = FromVec(w.q, n), Z = FromVec(w.z, n), S = FromVec(w.s, n), T = FromVec(w.t, n);
    EXPECT_TRUE(Near(ref::Mul(ref::Mul(Q, S), ref::T(Z)), A, 1e-13));
    EXPECT_TRUE(Near(ref::Mul(ref::Mul(Q, T), ref::T(Z)), ref::Identity(n), 1e-13));
    EXPECT_TRUE(Near(ref::Mul(ref::T(Q), Q), ref::Identity(n), 1e-13));
    for (long i = 0; i < n; ++i) {
        // Guards the division on the next line. ASSERT leaves only CheckForm, so the calling test
        // continues.
        ASSERT_NE(w.beta[i], 0.0);
        const std::complex<double> lambda(w.alphar[i] / w.beta[i], w.alphai[i] / w.beta[i]);
        EXPECT_LT(SmallestSingular(A, lambda), 1e-12) << "root " << i;
    }
}

}  // namespace

TEST(GeneralizedSchur, DiagonalCaseFlagsAndReordersExplosiveRoot) {
    Mat A(2, 2);
    A(0, 0) = 0.5;
    A(1, 1) = 2.0;
    QzWork w;
    AllocQzWork(2, 0, w);
    // The return value counts the roots that are not flagged: here 0.5 is stationary and 2 is
    // flagged.
    EXPECT_EQ(GeneralizedSchur(A.data(), 2, w), 1);
    EXPECT_EQ(w.flaggedCount, 1);
    CheckForm(A, w);
    // Room for one basis vector of length 2, since one root is stationary.
    double basis[2] = {0, 0};
    ASSERT_EQ(ReorderGeneralizedSchur(basis, 2, w), 0);
    CheckForm(A, w);
    // Absolute values are compared because the signs of alpha, beta and a basis vector are not
    // determined by A.
    EXPECT_NEAR(std::fabs(w.alphar[0] / w.beta[0]), 2.0, 1e-14);  // flagged root first
    EXPECT_NEAR(std::fabs(basis[0]), 1.0, 1e-14);                  // stationary direction e1
    EXPECT_NEAR(basis[1], 0.0, 1e-14);
}

TEST(GeneralizedSchur, AllStationaryGivesIdentity) {
    Mat A(2, 2);
    A(0, 0) = 0.3;
    A(1, 0) = 0.2;
    A(1, 1) = -0.4;
    QzWork w;
    EXPECT_EQ(GeneralizedSchur(A.data(), 2, w), 2);
    // The fill of 7 shows that all four elements are really written, and the zero tolerance below
    // demands an exact identity.
    Mat out(2, 2, 7.0);
    ASSERT_EQ(ReorderGeneralizedSchur(out.data(), 2, w), 0);
    EXPECT_TRUE(Near(out, ref::Identity(2), 0));
}

TEST(GeneralizedSchur, RandomMatrixReconstructsAndRootsAreEigenvalues) {
    ref::Rng rng;
    for (long n : {1L, 3L, 7L}) {
        SCOPED_TRACE(n);
        Mat A = rng.Random(n, n);
        // Entries now reach up to 1.5 in size, which makes roots outside the unit circle more
        // likely.
        for (double& x : A.v) x *= 1.5;
        QzWork w;
        const long stationary = GeneralizedSchur(A.data(), n, w);
        // A negative return means failure, and the count sizes the basis buffer below.
        ASSERT_GE(stationary, 0);
        CheckForm(A, w);
        long counted = 0;
        // Recounts the flagged roots as |alpha| > 0.999999 |beta|, which avoids a division and
        // covers complex pairs through hypot. A root of exactly 1 counts as flagged.
        for (long i = 0; i < n; ++i)
            if (std::hypot(w.alphar[i], w.alphai[i]) > 0.999999 * std::fabs(w.beta[i])) ++counted;
        EXPECT_EQ(counted, w.flaggedCount);
        // One column of length n per stationary root, so n = 3 with two such roots needs 6
        // elements; with none the buffer gets n * n elements rather than no storage.
        std::vector<double> basis(stationary > 0 ? stationary * n : n * n);
        ASSERT_EQ(ReorderGeneralizedSchur(basis.data(), n, w), 0);
        CheckForm(A, w);
        for (long i = 0; i < n; ++i) {
            const bool big = std::hypot(w.alphar[i], w.alphai[i]) > 0.999999 * std::fabs(w.beta[i]);
            // After reordering, the flagged roots must fill the leading positions without a gap.
            EXPECT_EQ(big, i < w.flaggedCount) << i;
        }
    }
}

TEST(GeneralizedSchur, SwapMovesARootAndKeepsTheForm) {
    Mat A(3, 3);
    const double d[3] = {0.2, -0.7, 1.4};
    for (long i = 0; i < 3; ++i) {
        A(i, i) = d[i];
        // A is upper triangular, so its eigenvalues are exactly the values in d; the entries above
        // are 0.3, 0.6 and 0.9.
        for (long j = i + 1; j < 3; ++j) A(i, j) = 0.3 * (i + j);
    }
    QzWork w;
    ASSERT_GE(GeneralizedSchur(A.data(), 3, w), 0);
    // Saved before the swap: QzSwap receives only the four matrices, so w.alphar and w.beta still
    // describe the old order afterwards. The moved root is therefore read from the diagonals of S
    // and T.
    const double last = w.alphar[2] / w.beta[2];
    // Positions count from 1: the root in third place is moved to the top.
    long first = 3, to = 1;
    ASSERT_EQ(QzSwap(w.s.data(), w.t.data(), w.q.data(), w.z.data(), 3, &first, &to), 0);
    EXPECT_EQ(to, 1);
    const Mat Q = FromVec(w.q, 3), Z = FromVec(w.z, 3), S = FromVec(w.s, 3), T = FromVec(w.t, 3);
    EXPECT_TRUE(Near(ref::Mul(ref::Mul(Q, S), ref::T(Z)), A, 1e-13));
    EXPECT_TRUE(Near(ref::Mul(ref::Mul(Q, T), ref::T(Z)), ref::Identity(3), 1e-13));
    EXPECT_NEAR(S(0, 0) / T(0, 0), last, 1e-13);
}

TEST(Lyapunov, ScalarCases) {
    QzWork w;
    double A = 0.5, SW = 1.0, P = 0, Pinf = 0, mean = 0, Z = 1.0;
    EXPECT_EQ(SolveLyapunovSchur(&A, &SW, nullptr, &Z, 1, 1, &P, &Pinf, &mean, w), 0);
    // P = 0.25 P + 1 gives 4/3, and mean = 0.5 mean + 1 gives 2.
    EXPECT_NEAR(P, 4.0 / 3.0, 1e-14);
    EXPECT_EQ(Pinf, 0.0);
    EXPECT_NEAR(mean, 2.0, 1e-14);
    A = 1.0;
    // With a unit root neither equation has a solution: the call returns the one root split off,
    // marks its direction in Pinf and leaves P and mean at zero.
    EXPECT_EQ(SolveLyapunovSchur(&A, &SW, nullptr, &Z, 1, 1, &P, &Pinf, &mean, w), 1);
    EXPECT_EQ(P, 0.0);
    EXPECT_NEAR(Pinf, 1.0, 1e-15);
    EXPECT_EQ(mean, 0.0);
    A = 0.5;
    // Here 1 is the result for a stationary system, unlike the 0 from SolveLyapunovSchur.
    EXPECT_EQ(UnconditionalCovariance(&A, &SW, &P, 1), 1);
    EXPECT_NEAR(P, 4.0 / 3.0, 1e-14);
}

TEST(Lyapunov, StationarySystemSatisfiesTheEquation) {
    ref::Rng rng;
    for (long n : {2L, 5L, 9L}) {
        SCOPED_TRACE(n);
        const long m = 2;
        Mat A = rng.Random(n, n);
        for (double& x : A.v) x *= 0.9 / static_cast<double>(n);  // row sums below 1: stationary
        const Mat F = rng.Random(n, m);
        const Mat SWf = rng.Spd(m);
        const auto SW = ref::ToPacked(SWf);
        std::vector<double> P(n * (n + 1) / 2), Pinf(P.size()), mean(n), Z = rng.Vector(n);
        QzWork w;
        ASSERT_EQ(SolveLyapunovSchur(A.data(), SW.data(), F.data(), Z.data(), n, m, P.data(), Pinf.data(),
                                     mean.data(), w),
                  0);
        const Mat Pf = ref::FromPacked(P, n, true);
        const Mat omega = ref::Mul(ref::Mul(F, SWf), ref::T(F));
        EXPECT_TRUE(Near(ref::Add(ref::Mul(ref::Mul(A, Pf), ref::T(A)), omega), Pf, 1e-12));
        Mat mv(n, 1), zv(n, 1);
        mv.v = mean;
        zv.v = Z;
        EXPECT_TRUE(Near(ref::Add(ref::Mul(A, mv), zv), mv, 1e-12));
        // With no root split off, Pinf has to be exactly zero, not merely small.
        for (double x : Pinf) EXPECT_EQ(x, 0.0);
    }
}

TEST(Lyapunov, UnitAndExplosiveRootsAreSplitOff) {
    ref::Rng rng;
    const long n = 5;
    // A = V diag(1, 1.5, 0.5, -0.3, 0.2) V^-1 with a well-conditioned V.
    Mat V = rng.Random(n, n);
    // The diagonal is at least 4 while the four other entries of a row are at most 1 each in size,
    // so elimination meets no zero pivot.
    for (long i = 0; i < n; ++i) V(i, i) += 5.0;  // strictly diagonally dominant
    Mat Vinv = V;
    {
        // V^-1 by plain Gauss-Jordan without pivoting (V is diagonally dominant).
        std::vector<double> a = V.v, inv(n * n, 0.0);
        for (long i = 0; i < n; ++i) inv[i + i * n] = 1.0;
        for (long k = 0; k < n; ++k) {
            // Copied first, because the loop overwrites the pivot itself at j = k; f below is
            // copied for the same reason.
            const double p = a[k + k * n];
            for (long j = 0; j < n; ++j) {
                a[k + j * n] /= p;
                inv[k + j * n] /= p;
            }
            for (long i = 0; i < n; ++i)
                if (i != k) {
                    const double f = a[i + k * n];
                    for (long j = 0; j < n; ++j) {
                        a[i + j * n] -= f * a[k + j * n];
                        inv[i + j * n] -= f * inv[k + j * n];
                    }
                }
        }
        Vinv.v = inv;
    }
    Mat D(n, n);
    const double roots[5] = {1.0, 1.5, 0.5, -0.3, 0.2};
    for (long i = 0; i < n; ++i) D(i, i) = roots[i];
    // A similarity transform keeps the eigenvalues, so 1 and 1.5 must be split off and the
    // expected return is 2.
    const Mat A = ref::Mul(ref::Mul(V, D), Vinv);
    const Mat SWf = rng.Spd(n);
    const auto SW = ref::ToPacked(SWf);
    std::vector<double> P(n * (n + 1) / 2), Pinf(P.size()), mean(n), Z = rng.Vector(n);
    QzWork w;
    ASSERT_EQ(SolveLyapunovSchur(A.data(), SW.data(), nullptr, Z.data(), n, n, P.data(), Pinf.data(),
                                 mean.data(), w),
              2);
    const Mat Pi = ref::FromPacked(Pinf, n, true);
    EXPECT_TRUE(Near(ref::Mul(Pi, Pi), Pi, 1e-12));  // a projector of rank 2
    double trace = 0;
    for (long i = 0; i < n; ++i) trace += Pi(i, i);
    // The trace of a projector equals its rank, hence 2 for the two roots split off.
    EXPECT_NEAR(trace, 2.0, 1e-12);
    // On the stationary subspace (projector I - Pinf) the equation holds.
    Mat Ps = ref::Identity(n);
    for (long i = 0; i < n * n; ++i) Ps.v[i] -= Pi.v[i];
    const Mat Pf = ref::FromPacked(P, n, true);
    const Mat apa = ref::Mul(ref::Mul(A, Pf), ref::T(A));
    Mat resid(n, n);
    for (long i = 0; i < n * n; ++i) resid.v[i] = Pf.v[i] - apa.v[i] - SWf.v[i];
    // The residual is projected from both sides because the equation need not hold along the
    // directions split off.
    EXPECT_TRUE(Near(ref::Mul(ref::Mul(Ps, resid), Ps), Mat(n, n), 1e-11));
    // P must have no part in the directions covered by Pinf; the mean is held to the same rule at
    // the end.
    EXPECT_TRUE(Near(ref::Mul(Pf, Pi), Mat(n, n), 1e-12));
    Mat mv(n, 1), zv(n, 1);
    mv.v = mean;
    zv.v = Z;
    Mat mr = mv;
    const Mat am = ref::Mul(A, mv);
    for (long i = 0; i < n; ++i) mr.v[i] = mv.v[i] - am.v[i] - zv.v[i];
    EXPECT_TRUE(Near(ref::Mul(Ps, mr), Mat(n, 1), 1e-11));
    EXPECT_TRUE(Near(ref::Mul(Pi, mv), Mat(n, 1), 1e-12));
}

TEST(GeneralizedSchur, MissingValueIsReportedNotDecomposed) {
    Mat A = ref::Identity(3);
    A(1, 2) = MissingValue;
    QzWork w;
    // Since 0 would be a valid count of stationary roots, failure is reported as -1 and w.info
    // gives the cause.
    EXPECT_EQ(GeneralizedSchur(A.data(), 3, w), -1);
    EXPECT_EQ(w.info, kLapackMissingInput);
}

TEST(Lyapunov, MissingInputGivesMissingOutputs) {
    QzWork w;
    double A = MissingValue, SW = 1.0, P = 0;
    // Z, Pinf and mean are all null here; P starts at 0, so the check below proves that it was
    // overwritten.
    EXPECT_EQ(SolveLyapunovSchur(&A, &SW, nullptr, nullptr, 1, 1, &P, nullptr, nullptr, w), -1);
    EXPECT_FALSE(IsValidValue(P));
}
