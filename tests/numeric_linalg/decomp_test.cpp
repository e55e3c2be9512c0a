// QR, SVD, Gram-Schmidt, symmetric and complex eigen decompositions and the complex
// routines, each checked by reconstruction.
#include <cmath>
#include <complex>

#include <gtest/gtest.h>

#include "core/missing.h"
#include "numeric/complexla.h"
#include "numeric/eigen.h"
#include "numeric/lapack_binding.h"
#include "numeric/qrsvd.h"
#include "reference.h"

using ref::Mat;
using ref::Near;

// Feeds random and hand-made matrices to the decompositions and judges the factors by what must
// hold for them, as factors are not unique in sign or phase. Three helpers carry the longer
// checks: CheckSvd, SymmetricEigen and ComplexEigen run their routines in the order in which one
// step's output arrays become the next step's input, and the tests supply matrices and tolerances.
// Further cases with a missing value expect a failure status, missing results or both. Complex
// matrices lie in memory column by column, element (i, j) at i + j * rows.
TEST(QR, RandomSquareMatricesReconstruct) {
    ref::Rng rng;
    std::vector<double> work;
    for (long n : {1L, 2L, 7L, 30L}) {
        SCOPED_TRACE(n);
        const Mat A = rng.Random(n, n);
        Mat Q(n, n), R(n, n);
        ASSERT_EQ(DecomposeQR(A.data(), n, Q.data(), R.data(), work), 0);
        // Q R = A alone would also hold for a Q that is not orthogonal, so this property has its
        // own check.
        EXPECT_TRUE(Near(ref::Mul(ref::T(Q), Q), ref::Identity(n), 1e-13));
        // The part of R below the diagonal must be stored as exact zeros, not as rounding residue,
        // hence no tolerance.
        for (long i = 0; i < n; ++i)
            for (long j = 0; j < i; ++j) EXPECT_EQ(R(i, j), 0.0);
        EXPECT_TRUE(Near(ref::Mul(Q, R), A, 1e-13));
    }
    // An empty matrix is a success, even with a null input pointer.
    Mat Q(0, 0), R(0, 0);
    EXPECT_EQ(DecomposeQR(nullptr, 0, Q.data(), R.data(), work), 0);
    const double bad[4] = {1, 2, MissingValue, 4};
    double q[4], r[4];
    EXPECT_EQ(DecomposeQR(bad, 2, q, r, work), kLapackMissingInput);
    // On refusal Q is overwritten with missing values, so a caller who overlooks the status does
    // not go on with numbers.
    for (double v : q) EXPECT_FALSE(IsValidValue(v));
}

namespace {

// Checks U diag(s) V' = A and the orthonormality of U and V. The ASSERT ends only this helper, so
// a caller goes on to its next matrix after a failed status.
void CheckSvd(const Mat& A, double tol) {
    const long m = A.r, n = A.c, rows = std::max(m, n);
    // U replaces A in the same buffer and has max(m, n) rows, so a wide matrix needs more room
    // than its own elements take: a 2 x 3 input fills 6 of 9 places. The input is packed with m
    // rows at the front, whereas the result is read back with the larger row count.
    std::vector<double> a(static_cast<size_t>(rows * n));
    std::copy(A.v.begin(), A.v.end(), a.begin());
    Mat V(n, n);
    std::vector<double> s(static_cast<size_t>(n));
    ASSERT_EQ(DecomposeSVD(a.data(), m, n, s.data(), V.data(), nullptr), 0);
    Mat U(rows, n);
    U.v = a;
    // The singular values come in descending order; ties are allowed.
    for (long i = 1; i < n; ++i) EXPECT_GE(s[i - 1], s[i]);
    Mat US = U;
    for (long j = 0; j < n; ++j)
        for (long i = 0; i < rows; ++i) US(i, j) *= s[j];
    // For a wide matrix the product has n rows, so A is compared with zero rows added below it. A
    // 2 x 3 input is rebuilt as 3 x 3 with a zero last row, and its third singular value is 0 up
    // to rounding.
    Mat padded(rows, n);
    for (long j = 0; j < n; ++j)
        for (long i = 0; i < m; ++i) padded(i, j) = A(i, j);
    EXPECT_TRUE(Near(ref::Mul(US, ref::T(V)), padded, tol));
    EXPECT_TRUE(Near(ref::Mul(ref::T(V), V), ref::Identity(n), tol));
    // This holds for zero singular values too, where A itself fixes no direction for the column of
    // U.
    EXPECT_TRUE(Near(ref::Mul(ref::T(U), U), ref::Identity(n), tol));
}

}  // namespace

TEST(SVD, ReconstructsTallWideAndRankDeficientMatrices) {
    ref::Rng rng;
    const long shapes[][2] = {{1, 1}, {3, 2}, {2, 3}, {8, 5}, {5, 8}, {20, 20}};
    for (const auto& sh : shapes) {
        SCOPED_TRACE(testing::Message() << sh[0] << "x" << sh[1]);
        CheckSvd(rng.Random(sh[0], sh[1]), 1e-13);
    }
    // Rank 1: the singular values beyond the first are 0 and U is still orthonormal.
    Mat r1(4, 3);
    for (long i = 0; i < 4; ++i)
        for (long j = 0; j < 3; ++j) r1(i, j) = (i + 1.0) * (j + 1.0);
    // The one nonzero singular value is the product of the lengths of (1, 2, 3, 4) and (1, 2, 3):
    // sqrt(30 * 14), about 20.5.
    CheckSvd(r1, 1e-13);
    CheckSvd(Mat(3, 3), 1e-15);  // zero matrix
    // Known values: diag(3, -4) has singular values 4 and 3.
    double a[4] = {3, 0, 0, -4}, s[2], v[4];
    ASSERT_EQ(DecomposeSVD(a, 2, 2, s, v, nullptr), 0);
    // Singular values are not negative, so the sign of -4 has to go into U or V, and the order
    // puts 4 before 3.
    EXPECT_NEAR(s[0], 4.0, 1e-15);
    EXPECT_NEAR(s[1], 3.0, 1e-15);
}

TEST(SVD, MissingValuesReportFailure) {
    double a[4] = {1, MissingValue, 0, 1}, s[2], v[4];
    EXPECT_EQ(DecomposeSVD(a, 2, 2, s, v, nullptr), 1);
    EXPECT_FALSE(IsValidValue(s[0]));
}

TEST(GramSchmidt, ZeroColumnStaysZeroOthersOrthonormal) {
    ref::Rng rng;
    Mat A = rng.Random(5, 4);
    // A zero column has no length to divide by; it must stay zero and not turn into NaN.
    for (long i = 0; i < 5; ++i) A(i, 0) = 0.0;
    const Mat orig = A;
    GramSchmidtColumns(A.data(), 5, 4, nullptr);
    for (long i = 0; i < 5; ++i) EXPECT_EQ(A(i, 0), 0.0);
    const Mat g = ref::Mul(ref::T(A), A);
    // The indices start at 1 because the zero column makes g(0, 0) equal to 0, not 1.
    for (long i = 1; i < 4; ++i)
        for (long j = 1; j < 4; ++j) EXPECT_NEAR(g(i, j), i == j ? 1.0 : 0.0, 1e-13);
    // Column j spans the same space as the first j original columns: column 1 is the
    // normalised original column 1.
    double norm = 0;
    for (long i = 0; i < 5; ++i) norm += orig(i, 1) * orig(i, 1);
    // The projection on the zero column takes nothing away, so column 1 is only scaled. Its sign
    // is kept, which is why no absolute value is taken.
    for (long i = 0; i < 5; ++i) EXPECT_NEAR(A(i, 1), orig(i, 1) / std::sqrt(norm), 1e-14);
}

namespace {

// Runs the two steps of the symmetric solver on the packed form of S. The first fills vectors,
// values and e; the second takes the same three arrays and leaves the eigenvectors in the columns
// of vectors and the eigenvalues in values. S stays as it was for the caller's reconstruction.
void SymmetricEigen(const Mat& S, std::vector<double>& values, Mat& vectors) {
    const long n = S.r;
    const auto p = ref::ToPacked(S);
    vectors = Mat(n, n);
    values.assign(static_cast<size_t>(n), 0.0);
    std::vector<double> e(static_cast<size_t>(n));
    TridiagonalizeSymmetric(p.data(), n, vectors.data(), values.data(), e.data());
    ASSERT_EQ(EigenTridiagonalQL(n, vectors.data(), values.data(), e.data()), 0);
}

}  // namespace

TEST(SymmetricEigen, ClosedFormsAndOrder) {
    std::vector<double> w;
    Mat V;
    Mat A(2, 2);
    A(0, 0) = A(1, 1) = 2;
    A(0, 1) = A(1, 0) = 1;
    SymmetricEigen(A, w, V);
    // The eigenvalues are 2 + 1 and 2 - 1, the larger one first.
    EXPECT_NEAR(w[0], 3.0, 1e-14);
    EXPECT_NEAR(w[1], 1.0, 1e-14);
    Mat D(3, 3);
    D(0, 0) = 1;
    D(1, 1) = 3;
    D(2, 2) = 2;
    SymmetricEigen(D, w, V);
    // A diagonal matrix needs only sorting, so the values are compared exactly, and the vectors
    // must move along with them: 3 stood in row 1, 2 in row 2 and 1 in row 0.
    EXPECT_EQ(w, (std::vector<double>{3, 2, 1}));
    // Vectors e2, e3, e1 up to sign.
    EXPECT_EQ(std::fabs(V(1, 0)), 1.0);
    EXPECT_EQ(std::fabs(V(2, 1)), 1.0);
    EXPECT_EQ(std::fabs(V(0, 2)), 1.0);
}

TEST(SymmetricEigen, RandomMatricesReconstruct) {
    ref::Rng rng;
    for (long n : {1L, 2L, 6L, 25L}) {
        SCOPED_TRACE(n);
        Mat B = rng.Random(n, n);
        // B + B' is symmetric to the last bit, so the packed half describes the full matrix used
        // in the comparison.
        const Mat S = ref::Add(B, ref::T(B));
        std::vector<double> w;
        Mat V;
        SymmetricEigen(S, w, V);
        for (long i = 1; i < n; ++i) EXPECT_GE(w[i - 1], w[i]);
        // Scaling column j of V by w[j] gives V diag(w), and multiplying that by V' must return S.
        Mat VW = V;
        for (long j = 0; j < n; ++j)
            for (long i = 0; i < n; ++i) VW(i, j) *= w[j];
        EXPECT_TRUE(Near(ref::Mul(VW, ref::T(V)), S, 1e-13));
        EXPECT_TRUE(Near(ref::Mul(ref::T(V), V), ref::Identity(n), 1e-13));
    }
}

TEST(SymmetricEigen, MissingValueGivesMissingResults) {
    Mat S(2, 2);
    S(0, 0) = 1;
    S(1, 0) = S(0, 1) = MissingValue;
    S(1, 1) = 1;
    const auto p = ref::ToPacked(S);
    Mat V(2, 2);
    std::vector<double> d(2), e(2);
    // No status is looked at after this step; the missing value travels on in the arrays and is
    // reported by the QL step.
    TridiagonalizeSymmetric(p.data(), 2, V.data(), d.data(), e.data());
    EXPECT_EQ(EigenTridiagonalQL(2, V.data(), d.data(), e.data()), 1);
    EXPECT_FALSE(IsValidValue(d[0]));
}

namespace {

using CMat = std::vector<Complex>;

// Eigen pairs of a real or complex matrix; checks A v = lambda v for every pair.
void ComplexEigen(const CMat& A, long n, std::vector<Complex>& w, double tol) {
    // Real and imaginary parts live in separate n x n arrays. The reduction works in re and im and
    // fills qr and qi, the QR step takes these four and delivers wr, wi, vr and vi, while A is
    // kept for the residuals.
    std::vector<double> re(n * n), im(n * n), qr(n * n), qi(n * n), wr(n), wi(n), vr(n * n), vi(n * n);
    for (long i = 0; i < n * n; ++i) {
        re[i] = A[i].real();
        im[i] = A[i].imag();
    }
    ComplexHessenbergReduce(re.data(), im.data(), n, qr.data(), qi.data());
    // In Hessenberg form only the first subdiagonal may be nonzero, so the check starts two rows
    // below column j; for n = 3 it covers just element (2, 0).
    for (long j = 0; j < n; ++j)
        for (long i = j + 2; i < n; ++i) EXPECT_EQ(re[i + j * n], 0.0);
    ASSERT_EQ(ComplexHessenbergQR(re.data(), im.data(), n, qr.data(), qi.data(), wr.data(), wi.data(),
                                  vr.data(), vi.data()),
              0);
    w.resize(n);
    for (long k = 0; k < n; ++k) {
        w[k] = Complex(wr[k], wi[k]);
        double norm = 0;
        for (long i = 0; i < n; ++i) {
            Complex av = 0;
            for (long l = 0; l < n; ++l) av += A[i + l * n] * Complex(vr[l + k * n], vi[l + k * n]);
            // The residual needs no agreed order of the eigenvalues and no agreed phase of the
            // vectors, since a vector times any unit complex number still passes.
            EXPECT_LT(std::abs(av - w[k] * Complex(vr[i + k * n], vi[i + k * n])), tol);
            // std::norm is the squared modulus, so the sum is the squared length and needs no root
            // to be compared with 1.
            norm += std::norm(Complex(vr[i + k * n], vi[i + k * n]));
        }
        EXPECT_NEAR(norm, 1.0, 1e-12);
    }
}

}  // namespace

TEST(ComplexEigen, RotationHasEigenvaluesPlusMinusI) {
    const CMat A = {0, 1, -1, 0};  // [[0, -1], [1, 0]]
    std::vector<Complex> w;
    ComplexEigen(A, 2, w, 1e-13);
    // Which of i and -i comes first is left open; only the size and the opposite signs are fixed.
    EXPECT_NEAR(std::abs(w[0].imag()), 1.0, 1e-14);
    EXPECT_NEAR(w[0].imag(), -w[1].imag(), 1e-14);
    EXPECT_NEAR(w[0].real(), 0.0, 1e-14);
}

TEST(ComplexEigen, DefectiveAndZeroMatricesGiveNumbers) {
    std::vector<Complex> w;
    // The tolerance is wide because a rounding error of about 2e-16 in the matrix can move a
    // double root by its square root, about 1.5e-8.
    ComplexEigen({1, 0, 1, 1}, 2, w, 1e-7);  // Jordan block: a double root 1
    EXPECT_NEAR(std::abs(w[0] - 1.0), 0, 1e-7);
    EXPECT_NEAR(std::abs(w[1] - 1.0), 0, 1e-7);
    ComplexEigen({0, 0, 0, 0, 0, 0, 0, 0, 0}, 3, w, 1e-15);
    for (const Complex& z : w) EXPECT_EQ(z, Complex(0, 0));
}

TEST(ComplexEigen, RandomRealAndComplexMatrices) {
    ref::Rng rng;
    for (long n : {1L, 3L, 8L, 20L}) {
        SCOPED_TRACE(n);
        CMat A(n * n), B(n * n);
        for (long i = 0; i < n * n; ++i) {
            // The real matrix has zero imaginary parts but may still have complex eigenvalues.
            A[i] = rng.Uniform();
            B[i] = Complex(rng.Uniform(), rng.Uniform());
        }
        std::vector<Complex> w;
        ComplexEigen(A, n, w, 1e-11);
        Complex trace = 0, sum = 0;
        for (long i = 0; i < n; ++i) {
            trace += A[i + i * n];
            sum += w[i];
        }
        // The residual check would accept one correct pair returned n times; the trace, which
        // equals the sum of the eigenvalues, would not.
        EXPECT_LT(std::abs(trace - sum), 1e-11);
        ComplexEigen(B, n, w, 1e-11);
    }
}

TEST(ComplexLinearAlgebra, InverseConjugateTransposeAndSingularity) {
    ref::Rng rng;
    const long n = 5;
    std::vector<Complex> A(n * n);
    for (auto& z : A) z = Complex(rng.Uniform(), rng.Uniform());
    auto inv = A;
    ASSERT_EQ(ComplexInvertInPlace(inv.data(), n, nullptr, nullptr), 0);
    for (long i = 0; i < n; ++i)
        for (long j = 0; j < n; ++j) {
            Complex s = 0;
            for (long l = 0; l < n; ++l) s += A[i + l * n] * inv[l + j * n];
            EXPECT_LT(std::abs(s - (i == j ? 1.0 : 0.0)), 1e-12);
        }
    std::vector<Complex> sing = {{1, 1}, {2, 2}, {1, 0}, {2, 0}};  // row 2 = 2 * row 1
    EXPECT_GT(ComplexInvertInPlace(sing.data(), 2, nullptr, nullptr), 0);
    // A missing element is reported by a positive status, as singularity is.
    std::vector<Complex> missing = {{1, 0}, {MissingValue, 0}, {0, 0}, {1, 0}};
    EXPECT_GT(ComplexInvertInPlace(missing.data(), 2, nullptr, nullptr), 0);

    const std::vector<Complex> R = {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12}};  // 2 x 3
    std::vector<Complex> H(6);
    ConjugateTranspose(R.data(), H.data(), 2, 3);  // 3 x 2
    // Element (0, 1) of R is R[2] = 5 + 6i and must arrive as element (1, 0) of H, which is H[1] =
    // 5 - 6i.
    for (long i = 0; i < 2; ++i)
        for (long j = 0; j < 3; ++j) EXPECT_EQ(H[j + i * 3], std::conj(R[i + j * 2]));
}

TEST(ComplexLinearAlgebra, ComplexSvdReconstructs) {
    ref::Rng rng;
    const long shapes[][2] = {{3, 2}, {2, 3}, {4, 4}, {1, 1}};
    for (const auto& sh : shapes) {
        const long m = sh[0], n = sh[1], k = std::min(m, n);
        SCOPED_TRACE(testing::Message() << m << "x" << n);
        std::vector<Complex> A(m * n);
        for (auto& z : A) z = Complex(rng.Uniform(), rng.Uniform());
        auto work = A;
        std::vector<double> s(k);
        // Unlike DecomposeSVD, this routine gives the thin form: with k = min(m, n), a 2 x 3
        // matrix has a 2 x 2 U and a 2 x 3 VH.
        std::vector<Complex> U(m * k), VH(k * n);
        ASSERT_EQ(ComplexSVD(work.data(), m, n, s.data(), U.data(), VH.data()), 0);
        for (long i = 1; i < k; ++i) EXPECT_GE(s[i - 1], s[i]);
        for (long i = 0; i < m; ++i)
            for (long j = 0; j < n; ++j) {
                Complex x = 0;
                // VH already holds the conjugate transpose of V, so nothing is conjugated in the
                // product.
                for (long l = 0; l < k; ++l) x += U[i + l * m] * s[l] * VH[l + j * k];
                EXPECT_LT(std::abs(x - A[i + j * m]), 1e-13);
            }
    }
}

TEST(ComplexLinearAlgebra, ComplexSvdRefusesMissingValues) {
    // The missing value sits in an imaginary part, so looking at real parts alone would not find
    // it.
    std::vector<Complex> A = {{1, 0}, {0, MissingValue}};
    double s[1];
    Complex U[2], VH[1];
    EXPECT_EQ(ComplexSVD(A.data(), 2, 1, s, U, VH), kLapackMissingInput);
}

TEST(ComplexElements, ArgumentLogAndPower) {
    EXPECT_EQ(ComplexArgument({0, 0}), 0.0);
    EXPECT_DOUBLE_EQ(ComplexArgument({-1, 0}), M_PI);
    EXPECT_EQ(ComplexArgument({1, 1e-9}), 0.0);  // tiny part cleaned
    EXPECT_DOUBLE_EQ(ComplexArgument({0, 2}), M_PI / 2);
    // The expected result for -2 is plain 0, not the principal value ln 2 + pi i.
    EXPECT_EQ(ComplexLog({-2, 0}), Complex(0, 0));
    EXPECT_EQ(ComplexLog({std::exp(1.0), 0}), Complex(1, 0));
    EXPECT_NEAR(std::abs(ComplexLog({0, 1}) - Complex(0, M_PI / 2)), 0, 1e-15);
    EXPECT_EQ(ComplexPower({0, 0}, {0, 1}), Complex(0, 0));
    EXPECT_EQ(ComplexPower({2, 0}, {3, 0}), Complex(8, 0));
    EXPECT_NEAR(std::abs(ComplexPower({1, 0}, {0, 1}) - Complex(1, 0)), 0, 1e-15);
    EXPECT_NEAR(std::abs(ComplexPower({0, 1}, {2, 0}) - Complex(-1, 0)), 0, 1e-15);
    // The tiny imaginary part of the exponent makes this a complex power, with the principal value
    // exp(i pi / 2) = i. A logarithm of 0, as ComplexLog gives for -2, would lead to 1 instead.
    EXPECT_NEAR(std::abs(ComplexPower({-1, 0}, {0.5, 1e-300}) - Complex(0, 1)), 0, 1e-15);
    // With a negative real base and a real fractional exponent the result is missing, neither the
    // real root -2 nor the principal root 1 + 1.73i.
    EXPECT_FALSE(IsValidValue(ComplexPower({-8, 0}, {1.0 / 3, 0}).real()));
    EXPECT_EQ(ComplexExp({1, 0}), Complex(std::exp(1.0), 0));
    EXPECT_NEAR(std::abs(ComplexExp({0, M_PI}) - Complex(-1, 0)), 0, 1e-15);
    EXPECT_EQ(ComplexConjugate({1, 2}), Complex(1, -2));
    EXPECT_EQ(ComplexSqrt({4, 0}), Complex(2, 0));
    EXPECT_EQ(ComplexSqrt({-4, 0}), Complex(0, 2));
    // Without the cut the root would keep a real part of about 1e-7 / 4 = 2.5e-8, and the exact
    // comparison would fail.
    EXPECT_EQ(ComplexSqrt({-4, 1e-7}), Complex(0, 2));  // imaginary part below the cut
    // Both r and -r square to z, so the sign of the real part picks the principal root: -3 - 4i
    // gives 1 - 2i. For -1e6 + 10i the real part is only about 0.005 beside 1000i, which a
    // subtraction of nearly equal numbers would spoil.
    for (Complex z : {Complex(3, 4), Complex(-3, 4), Complex(-3, -4), Complex(-1e6, 10), Complex(0, -2)}) {
        const Complex r = ComplexSqrt(z);
        EXPECT_GE(r.real(), 0.0);
        EXPECT_LT(std::abs(r * r - z), 1e-14 * std::abs(z));
    }
}
