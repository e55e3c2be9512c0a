// Cholesky, Gauss-Jordan and LU: reconstruction checks, closed forms, rank-deficient and
// near-singular inputs.
#include <cmath>

#include <gtest/gtest.h>

#include "core/missing.h"
#include "numeric/cholesky.h"
#include "numeric/lu.h"
#include "numeric/matops.h"
#include "reference.h"

using ref::Mat;
using ref::Near;

// Factors, inverts and solves small systems, then multiplies the results back together or compares
// them with values worked out by hand. Symmetric matrices go in packed, as the lower triangle row
// by row, and are often overwritten, so the tests take a fresh copy for a further run. The return
// values differ in meaning: FactorInvertPacked gives the rank, InvertGaussJordan and LongRunFactor
// give 0 for success, and DecomposeLU, SolveLU, SolveGaussian and LogDetAndQuadForm give 1 for
// success.
TEST(Cholesky, ClosedFormTwoByTwoInEveryMode) {
    // S = [[4, 2], [2, 3]]: L = [[2, 0], [1, sqrt 2]], det 8.
    const std::vector<double> S = {4, 2, 3};
    const double r2 = std::sqrt(2.0);
    // The inverse factor has -1 / (2 sqrt 2) below its diagonal, and the inverse of S is [[3, -2],
    // [-2, 4]] / 8.
    struct Case {
        int mode;
        std::vector<double> want;
    } cases[] = {
        {kCholFactor, {2, 1, r2}},
        {kCholFactorStrict, {2, 1, r2}},
        {kCholInvertFactor, {0.5, -0.5 / r2, 1 / r2}},
        {kCholInverse, {3.0 / 8, -2.0 / 8, 4.0 / 8}},
        {kCholInverseStrict, {3.0 / 8, -2.0 / 8, 4.0 / 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto s = S;
        double ld = 0.0;
        // Starting from -1 shows that the 0 for no deficient pivot is really written.
        long pivot = -1;
        EXPECT_EQ(FactorInvertPacked(s.data(), 2, c.mode, &ld, nullptr, &pivot), 2);
        EXPECT_TRUE(Near(s, c.want, 1e-15));
        // The log-determinant is that of S in each mode, also when the inverse is returned.
        EXPECT_NEAR(ld, std::log(8.0), 1e-15);
        EXPECT_EQ(pivot, 0);
    }
}

TEST(Cholesky, RandomMatricesReconstructAndInvert) {
    ref::Rng rng;
    for (long n : {1L, 2L, 5L, 17L, 40L}) {
        SCOPED_TRACE(n);
        const Mat S = rng.Spd(n);
        auto p = ref::ToPacked(S);
        double ld = 0.0;
        ASSERT_EQ(FactorInvertPacked(p.data(), n, kCholFactor, &ld, nullptr), n);
        // With false the packed values are read as a lower triangle; with true, as for the inverse
        // below, they are mirrored into a full symmetric matrix.
        const Mat L = ref::FromPacked(p, n, false);
        EXPECT_TRUE(Near(ref::Mul(L, ref::T(L)), S, 1e-13));
        // Since S = L L', its log-determinant is twice the sum of the logs of the diagonal of L.
        double want = 0.0;
        for (long i = 0; i < n; ++i) want += 2.0 * std::log(L(i, i));
        EXPECT_NEAR(ld, want, 1e-12);

        auto inv = ref::ToPacked(S);
        ASSERT_EQ(FactorInvertPacked(inv.data(), n, kCholInverse, nullptr, nullptr), n);
        EXPECT_TRUE(Near(ref::Mul(ref::FromPacked(inv, n, true), S), ref::Identity(n), 1e-12));

        // The inverse factor is checked against the L of the first run, so both runs must start
        // from the same S.
        auto linv = ref::ToPacked(S);
        FactorInvertPacked(linv.data(), n, kCholInvertFactor, nullptr, nullptr);
        EXPECT_TRUE(Near(ref::Mul(ref::FromPacked(linv, n, false), L), ref::Identity(n), 1e-12));
    }
}

TEST(Cholesky, RankDeficientPivotsAreZeroedAndCounted) {
    // [[1, 1], [1, 1]]: the second pivot is deficient.
    std::vector<double> s = {1, 1, 1};
    // Starting from a missing value shows that a number is written even though the rank falls
    // short.
    double ld = MissingValue;
    long pivot = 0;
    EXPECT_EQ(FactorInvertPacked(s.data(), 2, kCholFactor, &ld, nullptr, &pivot), 1);
    // The pivot index counts from 1, which leaves 0 free to mean that none was deficient.
    EXPECT_EQ(pivot, 2);
    EXPECT_EQ(s, (std::vector<double>{1, 1, 0}));  // L L' = S, zero column 2
    EXPECT_TRUE(IsValidValue(ld));

    // A 4 x 4 of rank 2 (columns 2 and 4 repeat 1 and 3): a generalised inverse G with
    // S G S = S, and the index of the first deficient pivot.
    ref::Rng rng;
    Mat X = rng.Random(6, 4);
    for (long i = 0; i < 6; ++i) {
        X(i, 1) = 2.0 * X(i, 0);
        X(i, 3) = X(i, 0) - X(i, 2);
    }
    const Mat S = ref::Mul(ref::T(X), X);
    auto g = ref::ToPacked(S);
    // Columns 1 and 3 carry the rank of 2, and column 2 is the first that adds nothing, so pivot 2
    // is reported although pivot 4 is deficient too.
    EXPECT_EQ(FactorInvertPacked(g.data(), 4, kCholInverse, nullptr, nullptr, &pivot), 2);
    EXPECT_EQ(pivot, 2);
    const Mat G = ref::FromPacked(g, 4, true);
    // S G cannot be the identity at rank 2; S G S = S is the condition that a generalised inverse
    // does meet.
    EXPECT_TRUE(Near(ref::Mul(ref::Mul(S, G), S), S, 1e-10));
    for (double v : g) EXPECT_TRUE(IsValidValue(v));
    // A clean run gives 0, and so does an empty matrix.
    std::vector<double> ok = {4, 2, 3};
    FactorInvertPacked(ok.data(), 2, kCholFactor, nullptr, nullptr, &pivot);
    EXPECT_EQ(pivot, 0);
    pivot = 7;
    EXPECT_EQ(FactorInvertPacked(ok.data(), 0, kCholFactor, nullptr, nullptr, &pivot), 0);
    EXPECT_EQ(pivot, 0);
}

TEST(Cholesky, ReferenceDiagonalAndStrictTest) {
    // The second pivot of [[1, 0], [0, 1e-6]] passes its own test, but not against a
    // reference whose diagonal is 1e7 (1e-6 < 1e-12 * 1e7).
    std::vector<double> s = {1, 0, 1e-6};
    const double refm[3] = {1, 0, 1e7};
    EXPECT_EQ(FactorInvertPacked(s.data(), 2, kCholFactor, nullptr, nullptr), 2);
    // The first call replaced s by its factor, so the matrix is set up again.
    s = {1, 0, 1e-6};
    long pivot = 0;
    EXPECT_EQ(FactorInvertPacked(s.data(), 2, kCholFactor, nullptr, refm, &pivot), 1);
    EXPECT_EQ(pivot, 2);
    // A pivot that keeps 1e-10 of its variance passes the ordinary test, fails the strict one.
    std::vector<double> t = {1, 1, 1 + 1e-10};
    // The second pivot is 1 + 1e-10 - 1 * 1 = 1e-10, small beside its diagonal of about 1 but
    // still above the 1e-12 used in the reference case.
    EXPECT_EQ(FactorInvertPacked(t.data(), 2, kCholFactor, nullptr, nullptr), 2);
    t = {1, 1, 1 + 1e-10};
    EXPECT_EQ(FactorInvertPacked(t.data(), 2, kCholFactorStrict, nullptr, nullptr), 1);
}

TEST(Cholesky, MissingOrNegativeInputNeverYieldsANumber) {
    std::vector<double> s = {4, 2, MissingValue};
    double ld = 0.0;
    long pivot = 0;
    // A missing value gives rank 0 although the first pivot, 4, is sound. A deficient pivot, in
    // contrast, lowers the rank only by itself.
    EXPECT_EQ(FactorInvertPacked(s.data(), 2, kCholInverse, &ld, nullptr, &pivot), 0);
    EXPECT_FALSE(IsValidValue(ld));
    EXPECT_EQ(pivot, 2);
    std::vector<double> off = {4, MissingValue, 3};
    EXPECT_EQ(FactorInvertPacked(off.data(), 2, kCholFactor, &ld, nullptr), 0);
    // Negative definite: every pivot deficient, rank 0, zeros (no NaN from sqrt).
    std::vector<double> neg = {-1, 0, -2};
    EXPECT_EQ(FactorInvertPacked(neg.data(), 2, kCholInverse, &ld, nullptr), 0);
    for (double v : neg) EXPECT_EQ(v, 0.0);
    // For an empty matrix 0 is the full rank, yet it is also what a failure returns, so a caller
    // has to compare the result with n.
    EXPECT_EQ(FactorInvertPacked(nullptr, 0, kCholFactor, &ld, nullptr), 0);
}

TEST(Cholesky, LastDiagonalOfCrossProductFactorIsRootRss) {
    // y = 1 + 2x + e with known residuals: factor of [X'X X'y; y'X y'y].
    const double x[5] = {0, 1, 2, 3, 4}, e[5] = {0.1, -0.2, 0.05, 0.1, -0.05};
    Mat Z(5, 3);
    for (int i = 0; i < 5; ++i) {
        Z(i, 0) = 1;
        Z(i, 1) = x[i];
        Z(i, 2) = 1 + 2 * x[i] + e[i];
    }
    // With y as the last column, the last pivot is y'y less what the constant and x explain, which
    // is the residual sum of squares; the factor stores its root.
    auto p = ref::ToPacked(ref::Mul(ref::T(Z), Z));
    FactorInvertPacked(p.data(), 3, kCholFactor, nullptr, nullptr);
    // The residuals of the least-squares fit: e minus its projection on (1, x).
    const double eb = (0.1 - 0.2 + 0.05 + 0.1 - 0.05) / 5, xb = 2.0;
    double sxe = 0, sxx = 0;
    for (int i = 0; i < 5; ++i) {
        sxe += (x[i] - xb) * e[i];
        sxx += (x[i] - xb) * (x[i] - xb);
    }
    // Both the mean of e and sxe come to 0 up to rounding, so the sum is 0.01 + 0.04 + 0.0025 +
    // 0.01 + 0.0025 = 0.065 and the expected factor element about 0.255.
    double rss = 0;
    for (int i = 0; i < 5; ++i) {
        const double r = e[i] - eb - sxe / sxx * (x[i] - xb);
        rss += r * r;
    }
    EXPECT_NEAR(p[PackedIndex(2, 2)], std::sqrt(rss), 1e-12);
}

TEST(Semidefinite, RankOneThreeByThreeGivesDiagOfIdentityAndZeros) {
    // S = v v' with v = (1, 2, 3): one regular pivot.
    const double v[3] = {1, 2, 3};
    Mat S(3, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) S(i, j) = v[i] * v[j];
    auto p = ref::ToPacked(S);
    Mat T(3, 3);
    int flags[3] = {-1, -1, -1};
    // The return value counts the regular pivots, and flags marks them with 1 and deficient ones
    // with 0.
    EXPECT_EQ(InvertPackedSemidefinite(p.data(), 3, T.data(), nullptr, flags), 1);
    EXPECT_EQ(flags[0], 1);
    EXPECT_EQ(flags[1], 0);
    EXPECT_EQ(flags[2], 0);
    Mat want(3, 3);
    want(0, 0) = 1;
    // T S T' equals (T v)(T v)', so T v must be (1, 0, 0) up to sign. A deficient row therefore
    // has to be orthogonal to v, as (-2, 1, 0) is: -2 + 2 = 0.
    EXPECT_TRUE(Near(ref::Mul(ref::Mul(T, S), ref::T(T)), want, 1e-12));
    // Deficient rows from the bottom: pivot 2 is the last row, pivot 3 the one above it.
    EXPECT_EQ(T(2, 1), 1.0);
    EXPECT_EQ(T(1, 2), 1.0);
}

TEST(Semidefinite, FullRankRandomGivesIdentity) {
    ref::Rng rng;
    const Mat S = rng.Spd(6);
    auto p = ref::ToPacked(S);
    Mat T(6, 6);
    EXPECT_EQ(InvertPackedSemidefinite(p.data(), 6, T.data(), nullptr, nullptr), 6);
    EXPECT_TRUE(Near(ref::Mul(ref::Mul(T, S), ref::T(T)), ref::Identity(6), 1e-12));
}

TEST(FactorInOrder, ReorderedFactorReproducesMatrix) {
    ref::Rng rng;
    const Mat S = rng.Spd(4);
    const auto p = ref::ToPacked(S);
    Mat F(4, 4);
    // The order lists the pivots from 1. In natural order the result must be the ordinary Cholesky
    // factor.
    const long identity[4] = {1, 2, 3, 4};
    EXPECT_EQ(FactorPackedInOrder(p.data(), 4, F.data(), identity), 4);
    auto chol = p;
    FactorInvertPacked(chol.data(), 4, kCholFactor, nullptr, nullptr);
    EXPECT_TRUE(Near(F, ref::FromPacked(chol, 4, false), 1e-15));
    const long reversed[4] = {4, 3, 2, 1};
    EXPECT_EQ(FactorPackedInOrder(p.data(), 4, F.data(), reversed), 4);
    // The rows of F stay in the order of S, so F F' gives S itself and not a permuted copy; only
    // the triangular shape turns over.
    EXPECT_TRUE(Near(ref::Mul(F, ref::T(F)), S, 1e-12));
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < i; ++j) EXPECT_EQ(F(i, j), 0.0);  // upper triangular
    // An order that repeats an index or leaves the range 1 to n is refused with -1, which cannot
    // be mistaken for a rank.
    const long bad[4] = {1, 1, 2, 3};
    EXPECT_EQ(FactorPackedInOrder(p.data(), 4, F.data(), bad), -1);
    const long outside[4] = {1, 2, 3, 5};
    EXPECT_EQ(FactorPackedInOrder(p.data(), 4, F.data(), outside), -1);
}

TEST(LongRun, FactorReproducesCovarianceAndTriangularity) {
    ref::Rng rng;
    const Mat S = rng.Spd(3);
    const auto p = ref::ToPacked(S);
    Mat A = rng.Random(3, 3);
    // The heavier diagonal steers A away from singularity, at which LongRunFactor fails, as the
    // end of this test shows.
    for (int i = 0; i < 3; ++i) A(i, i) += 3;
    Mat F(3, 3);
    ASSERT_EQ(LongRunFactor(p.data(), A.data(), F.data(), 3), 0);
    EXPECT_TRUE(Near(ref::Mul(F, ref::T(F)), S, 1e-12));
    Mat ainv = A;
    InvertGaussJordan(ainv.data(), 3, nullptr, nullptr, nullptr);
    // F F' = S leaves F open up to a rotation. What settles it, apart from column signs, is that
    // the inverse of A times F is lower triangular.
    const Mat low = ref::Mul(ainv, F);
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j) EXPECT_NEAR(low(i, j), 0.0, 1e-12);
    // The identity gives the Cholesky factor.
    const Mat I = ref::Identity(3);
    ASSERT_EQ(LongRunFactor(p.data(), I.data(), F.data(), 3), 0);
    auto chol = p;
    FactorInvertPacked(chol.data(), 3, kCholFactor, nullptr, nullptr);
    EXPECT_TRUE(Near(F, ref::FromPacked(chol, 3, false), 1e-13));
    // A singular A: a status and missing values, not numbers.
    Mat sing(3, 3, 1.0);
    // F still holds the numbers of the previous call, so the loop below shows that a failure
    // overwrites them.
    EXPECT_NE(LongRunFactor(p.data(), sing.data(), F.data(), 3), 0);
    for (double v : F.v) EXPECT_FALSE(IsValidValue(v));
}

TEST(GaussJordan, InverseAndDeterminantOfRandomMatrices) {
    ref::Rng rng;
    for (long n : {1L, 2L, 6L, 25L}) {
        SCOPED_TRACE(n);
        const Mat A = rng.Random(n, n);
        Mat inv = A;
        double det = 0.0;
        // These arrays have n and 2 n elements here; other calls in the tests pass nullptr in
        // their place.
        std::vector<long> iw(static_cast<size_t>(n));
        std::vector<double> w(static_cast<size_t>(2 * n));
        ASSERT_EQ(InvertGaussJordan(inv.data(), n, iw.data(), w.data(), &det), 0);
        EXPECT_TRUE(Near(ref::Mul(A, inv), ref::Identity(n), 1e-11));
        // The determinant from an LU factorisation.
        Mat lu = A;
        std::vector<long> piv(static_cast<size_t>(n));
        std::vector<double> sc(static_cast<size_t>(n));
        ASSERT_EQ(DecomposeLU(lu.data(), n, piv.data(), sc.data(), nullptr), 1);
        double d = 1.0;
        // An entry piv[i] other than i stands for one row exchange, which flips the sign. With piv
        // = {1, 1} only the first step exchanges rows, so the product of the diagonal is negated
        // once.
        for (long i = 0; i < n; ++i) d *= lu(i, i) * (piv[i] != i ? -1.0 : 1.0);
        EXPECT_NEAR(det, d, 1e-10 * std::fabs(d));
    }
}

TEST(GaussJordan, SingularAndTinyPivotsFail) {
    struct Case {
        std::vector<double> a;
        double det;
    } cases[] = {{{1, 2, 2, 4}, 0.0}, {{1e-12, 0, 0, 1}, 0.0}, {{0, 0, 0, 0}, 0.0}};
    for (const Case& c : cases) {
        auto a = c.a;
        double det = 99;
        EXPECT_NE(InvertGaussJordan(a.data(), 2, nullptr, nullptr, &det), 0);
        // The matrix diag(1e-12, 1) has the determinant 1e-12, but a pivot that small is refused
        // and the determinant is reported as 0.
        EXPECT_EQ(det, c.det);
    }
    std::vector<double> missing = {1, MissingValue, 0, 1};
    double det = 0;
    EXPECT_NE(InvertGaussJordan(missing.data(), 2, nullptr, nullptr, &det), 0);
    // A missing input gives a missing determinant, so it can be told apart from a singular matrix
    // with its 0.
    EXPECT_FALSE(IsValidValue(det));
}

TEST(LU, SolvesNormalAndTransposedSystems) {
    ref::Rng rng;
    for (long n : {1L, 5L, 12L}) {
        SCOPED_TRACE(n);
        const Mat A = rng.Random(n, n);
        Mat lu = A;
        std::vector<long> piv(static_cast<size_t>(n));
        std::vector<double> sc(static_cast<size_t>(n));
        int ok = -1;
        ASSERT_EQ(DecomposeLU(lu.data(), n, piv.data(), sc.data(), &ok), 1);
        EXPECT_EQ(ok, 1);
        // Reconstruction: P A = L U.
        Mat L = ref::Identity(n), U(n, n);
        // Both factors share one array: the part below the diagonal belongs to L, the rest to U.
        // The unit diagonal of L is not stored, so L starts as the identity.
        for (long i = 0; i < n; ++i)
            for (long j = 0; j < n; ++j) (j < i ? L(i, j) : U(i, j)) = lu(i, j);
        Mat PA = A;
        // The exchanges must be applied one after another from k = 0, as later ones act on rows
        // already moved. With piv = {2, 2, 2} the rows 0, 1, 2 become 2, 1, 0 and then 2, 0, 1.
        for (long k = 0; k < n; ++k)
            for (long j = 0; j < n; ++j) std::swap(PA(k, j), PA(piv[k], j));
        EXPECT_TRUE(Near(ref::Mul(L, U), PA, 1e-13));
        // One factorisation serves both A x = b and A' x = b.
        for (int transposed : {0, 1}) {
            Mat b = rng.Random(n, 1);
            Mat x = b;
            // The right-hand side goes in through x and is replaced by the solution, hence the
            // separate b for the check.
            ASSERT_EQ(SolveLU(lu.data(), x.data(), n, piv.data(), sc.data(), transposed), 1);
            EXPECT_TRUE(Near(ref::Mul(transposed ? ref::T(A) : A, x), b, 1e-12));
        }
    }
}

TEST(LU, SingularMatricesReportFailureAndMissingSolutions) {
    const std::vector<std::vector<double>> cases = {
        {1, 2, 2, 4}, {0, 0, 1, 1}, {1, 1, 1, 1 + 1e-15}, {1, MissingValue, 0, 1}};
    // The third matrix leaves a second pivot of about 1e-15, which is not zero but still counts as
    // singular.
    for (const auto& a0 : cases) {
        // DecomposeLU works in place, and SolveGaussian below needs the unfactored matrix again.
        auto a = a0;
        long piv[2] = {0, 0};
        double sc[2];
        int ok = -1;
        EXPECT_EQ(DecomposeLU(a.data(), 2, piv, sc, &ok), 0);
        EXPECT_EQ(ok, 0);
        double x[2];
        const double b[2] = {1, 1};
        EXPECT_EQ(SolveGaussian(a0.data(), b, x, 2), 0);
        EXPECT_FALSE(IsValidValue(x[0]));
    }
    // SolveLU given the factors of a singular matrix sets missing values.
    const double zeroPivot[4] = {1, 0, 0, 0};
    // Both entries name their own row, so no rows change place and only the second pivot of 0
    // stops the solve.
    const long piv[2] = {0, 1};
    double b[2] = {1, 1};
    EXPECT_EQ(SolveLU(zeroPivot, b, 2, piv, nullptr, 0), 0);
    EXPECT_FALSE(IsValidValue(b[0]));
}

TEST(GaussianElimination, VarianceComponentSystems) {
    ref::Rng rng;
    for (long n : {1L, 2L, 3L, 8L}) {
        const Mat A = rng.Random(n, n);
        const Mat b = rng.Random(n, 1);
        Mat x(n, 1);
        // The matrix and the right-hand side go in unfactored through const objects, so the check
        // can use them directly.
        ASSERT_EQ(SolveGaussian(A.data(), b.data(), x.data(), n), 1);
        EXPECT_TRUE(Near(ref::Mul(A, x), b, 1e-12));
    }
}

TEST(LogDetQuadForm, ScalarAndMatrixCases) {
    double q = 0, ld = 0;
    double s1[1] = {4};
    const double u1[1] = {2};
    EXPECT_EQ(LogDetAndQuadForm(s1, u1, 1, &q, &ld), 1);
    // The form is 2 * 2 / 4 = 1.
    EXPECT_DOUBLE_EQ(q, 1.0);
    EXPECT_DOUBLE_EQ(ld, std::log(4.0));
    // Zero cannot be inverted and -1 has no real logarithm, so both fail like a missing value.
    for (double bad : {0.0, -1.0, MissingValue}) {
        double s[1] = {bad};
        EXPECT_EQ(LogDetAndQuadForm(s, u1, 1, &q, &ld), 0);
        EXPECT_FALSE(IsValidValue(q));
    }
    std::vector<double> s = {4, 2, 3};
    const double u[2] = {1, 1};
    EXPECT_EQ(LogDetAndQuadForm(s.data(), u, 2, &q, &ld), 1);
    // The elements of the inverse, [[3, -2], [-2, 4]] / 8, add up to 3 / 8.
    EXPECT_NEAR(q, (3 - 2 - 2 + 4) / 8.0, 1e-15);  // u'S^-1 u
    EXPECT_NEAR(ld, std::log(8.0), 1e-15);
    std::vector<double> sing = {1, 1, 1};
    // Rank 1 of 2 is a failure here, whereas FactorInvertPacked zeroes the deficient pivot of the
    // same matrix and carries on.
    EXPECT_EQ(LogDetAndQuadForm(sing.data(), u, 2, &q, &ld), 0);
}
