// Vector and matrix kernels against naive dense references on random shapes, including
// empty and one-element ones.
#include <gtest/gtest.h>

#include "core/missing.h"
#include "numeric/matops.h"
#include "numeric/vecops.h"
#include "reference.h"

using ref::Mat;
using ref::Near;

namespace {

// Runs the vector, dense, packed and sweep kernels on random or small fixed inputs and compares
// the results with plain loops, ref::Mat arithmetic or hand-worked values. In the two product
// tests kShapes gives the dimensions, ref::Rng fills the operands, the kernel writes through raw
// pointers, and the same formula built from ref::Mul, ref::T and ref::Add gives the expected
// matrix. Full matrices lie by column; symmetric and lower triangular ones are packed as their
// lower triangle, row by row. Output buffers are reused between calls, so product kernels must
// overwrite old contents, while update kernels add in place and start from a fresh copy.
struct Shape {
    long a, b, c;
};
// The first dimension, then the middle, then the last is zero in turn. {3, 0, 2} is the subtle
// one: the inner dimension is empty, so the product is still 3 x 2 and must be written as zeros.
const Shape kShapes[] = {{0, 0, 0}, {1, 1, 1}, {0, 3, 2}, {3, 0, 2}, {2, 3, 0},
                         {4, 7, 3}, {9, 5, 8}, {13, 17, 11}, {1, 6, 5}, {6, 1, 1}};

// Returns the raw storage, which for a one-column matrix is the column itself, so a matrix product
// can be compared with a kernel's output vector.
std::vector<double> Col(const Mat& m) { return m.v; }

}  // namespace

TEST(VectorKernels, ElementwiseAndDotMatchLoops) {
    ref::Rng rng;
    for (long n : {0L, 1L, 2L, 7L, 33L}) {
        SCOPED_TRACE(n);
        auto x = rng.Vector(n), y = rng.Vector(n);
        std::vector<double> z(static_cast<size_t>(n)), want(static_cast<size_t>(n));
        const double ops[4] = {0, 1, 2, 3};
        for (double op : ops) {
            for (long i = 0; i < n; ++i)
                want[i] = op == 0 ? x[i] + y[i] : op == 1 ? x[i] - y[i] : op == 2 ? x[i] * y[i] : x[i] / y[i];
            if (op == 0) VecAdd(x.data(), y.data(), z.data(), n);
            if (op == 1) VecSub(x.data(), y.data(), z.data(), n);
            if (op == 2) VecMul(x.data(), y.data(), z.data(), n);
            if (op == 3) VecDiv(x.data(), y.data(), z.data(), n);
            EXPECT_TRUE(Near(z, want));
        }
        // VecSub may write over an operand.
        auto w = x;
        // w is both the first operand and the output, so the expected values on the next line come
        // from x, which still holds the original numbers.
        VecSub(w.data(), y.data(), w.data(), n);
        for (long i = 0; i < n; ++i) want[i] = x[i] - y[i];
        EXPECT_TRUE(Near(w, want));
        double dot = 0.0;
        for (long i = 0; i < n; ++i) dot += x[i] * y[i];
        // The 1 + |dot| factor makes the tolerance relative for large values and absolute near
        // zero, so it stays positive at n = 0, where the dot product is an empty sum.
        EXPECT_NEAR(VecDot(x.data(), y.data(), n), dot, 1e-13 * (1 + std::fabs(dot)));
        w = y;
        // The destination comes first and is updated in place: w starts as y and becomes y + 2.5
        // x.
        VecAxpy(w.data(), x.data(), n, 2.5);
        for (long i = 0; i < n; ++i) want[i] = y[i] + 2.5 * x[i];
        EXPECT_TRUE(Near(w, want));
        w = x;
        VecScale(w.data(), n, -3.0);
        for (long i = 0; i < n; ++i) want[i] = -3.0 * x[i];
        EXPECT_TRUE(Near(w, want));
        VecCopy(x.data(), z.data(), n);
        EXPECT_EQ(z, x);
    }
}

TEST(VectorKernels, MissingValuesPropagateAndFill) {
    double x[3] = {1.0, MissingValue, 3.0}, y[3] = {1.0, 1.0, 1.0};
    // One missing element must make the whole sum missing; it is not skipped.
    EXPECT_FALSE(IsValidValue(VecDot(x, y, 3)));
    double src[3] = {7.0, 8.0, 9.0};
    // Takes src where x is missing and leaves valid elements alone: {1, missing, 3} with {7, 8, 9}
    // becomes {1, 8, 3}.
    VecFillMissing(x, src, 3);
    EXPECT_EQ(x[0], 1.0);
    EXPECT_EQ(x[1], 8.0);
    EXPECT_EQ(x[2], 3.0);
}

TEST(VectorKernels, ComplexVectorsAndProduct) {
    const Complex x[2] = {{1, 2}, {3, -1}}, y[2] = {{0.5, 0.5}, {-1, 4}};
    Complex out[2];
    ComplexVecAdd(x, y, out, 2);
    EXPECT_EQ(out[1], Complex(2, 3));
    ComplexVecSub(x, y, out, 2);
    EXPECT_EQ(out[0], Complex(0.5, 1.5));
    ComplexVecScale(x, out, 2, Complex(0, 1));
    // Multiplying by i turns 1 + 2i into -2 + i. These inputs are exactly representable, so exact
    // comparison is possible.
    EXPECT_EQ(out[0], Complex(-2, 1));
    // (2 x 1) times (1 x 2)
    Complex p[4];
    // The inner dimension 1 is passed first here, whereas MulMatMat takes it in the middle. The
    // result lies by column, so p[2] is row 0, column 1.
    ComplexMatMul(x, y, p, 1, 2, 2);
    EXPECT_EQ(p[0], x[0] * y[0]);
    EXPECT_EQ(p[3], x[1] * y[1]);
    EXPECT_EQ(p[2], x[0] * y[1]);
}

TEST(MatrixKernels, GeneralProductsMatchNaiveReference) {
    ref::Rng rng;
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(testing::Message() << s.a << "x" << s.b << "x" << s.c);
        const long m = s.a, k = s.b, n = s.c;
        Mat A = rng.Random(m, k), B = rng.Random(k, n);
        auto x = rng.Vector(k), xm = rng.Vector(m);
        // Holds A x, of length m, and then A'xm, of length k. The larger size fits both, and each
        // comparison below looks at just the part its product fills.
        std::vector<double> y(static_cast<size_t>(std::max(m, k)));
        MulMatVec(A.data(), x.data(), y.data(), m, k);
        Mat xv(k, 1);
        xv.v = x;
        EXPECT_TRUE(Near(std::vector<double>(y.begin(), y.begin() + m), Col(ref::Mul(A, xv))));
        MulMatTransVec(A.data(), xm.data(), y.data(), m, k);
        Mat xmv(m, 1);
        xmv.v = xm;
        EXPECT_TRUE(Near(std::vector<double>(y.begin(), y.begin() + k), Col(ref::Mul(ref::T(A), xmv))));

        Mat C(m, n);
        MulMatMat(A.data(), B.data(), C.data(), m, k, n);
        EXPECT_TRUE(Near(C, ref::Mul(A, B)));
        Mat Bt = rng.Random(n, k), D(m, n);
        // Bt is stored as n x k and is transposed by the kernel, so the arguments remain rows,
        // inner dimension and columns of the product.
        MulMatMatTrans(A.data(), Bt.data(), D.data(), m, k, n);
        EXPECT_TRUE(Near(D, ref::Mul(A, ref::T(Bt))));
        Mat E = rng.Random(m, n), F(k, n);
        // With A transposed the summed dimension is m, the first argument, and the result is k x
        // n.
        MulMatTransMat(A.data(), E.data(), F.data(), m, k, n);
        EXPECT_TRUE(Near(F, ref::Mul(ref::T(A), E)));

        Mat G = A;
        auto yv = rng.Vector(k);
        // Adds xm yv' to G in place. G is a copy, so A is still unchanged for the reference sum.
        MatAddOuter(G.data(), xm.data(), yv.data(), m, k);
        Mat yr(1, k);
        yr.v = yv;
        EXPECT_TRUE(Near(G, ref::Add(A, ref::Mul(xmv, yr))));

        Mat At(k, m);
        TransposeCopy(A.data(), At.data(), m, k);
        EXPECT_TRUE(Near(At, ref::T(A)));
    }
}

TEST(MatrixKernels, PackedProductsMatchNaiveReference) {
    ref::Rng rng;
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(testing::Message() << s.a << "x" << s.b << "x" << s.c);
        // Just two of the three dimensions are used: n is the order of the symmetric and
        // triangular matrices, k the other side of the rectangular ones.
        const long n = s.a, k = s.b;
        const Mat Sf = rng.Spd(n);
        const auto Sp = ref::ToPacked(Sf);
        Mat Lf = rng.Random(n, n);
        // Clearing the part above the diagonal makes Lf truly lower triangular. Without it the
        // full-matrix references would include elements that the packed Lp cannot hold.
        for (long i = 0; i < n; ++i)
            for (long j = i + 1; j < n; ++j) Lf(i, j) = 0.0;
        const auto Lp = ref::ToPacked(Lf);
        auto x = rng.Vector(n);
        Mat xv(n, 1);
        xv.v = x;
        std::vector<double> y(static_cast<size_t>(n));

        MulPackedVec(Sp.data(), x.data(), y.data(), n);
        EXPECT_TRUE(Near(y, Col(ref::Mul(Sf, xv))));
        MulPackedLowerVec(Lp.data(), x.data(), y.data(), n);
        EXPECT_TRUE(Near(y, Col(ref::Mul(Lf, xv))));
        MulPackedLowerTransVec(Lp.data(), x.data(), y.data(), n);
        EXPECT_TRUE(Near(y, Col(ref::Mul(ref::T(Lf), xv))));

        Mat A = rng.Random(n, k), C(n, k);
        MulPackedMat(Sp.data(), A.data(), C.data(), n, k);
        EXPECT_TRUE(Near(C, ref::Mul(Sf, A)));
        Mat X = rng.Random(k, n), Y(k, n);
        MulMatPacked(X.data(), Sp.data(), Y.data(), k, n);
        EXPECT_TRUE(Near(Y, ref::Mul(X, Sf)));
        MulMatLower(X.data(), Lp.data(), Y.data(), k, n);
        EXPECT_TRUE(Near(Y, ref::Mul(X, Lf)));
        MulMatLowerTrans(X.data(), Lp.data(), Y.data(), k, n);
        EXPECT_TRUE(Near(Y, ref::Mul(X, ref::T(Lf))));
        Mat SL(n, n);
        // The product is S L', with L transposed. It is not symmetric in general, so the output is
        // a full n x n matrix.
        MulLowerPacked(Sp.data(), Lp.data(), SL.data(), n);
        EXPECT_TRUE(Near(SL, ref::Mul(Sf, ref::T(Lf))));

        const Mat Qf = rng.Spd(n);
        const auto Qp = ref::ToPacked(Qf);
        std::vector<double> out(Sp.size());
        // The first argument is the middle matrix: the result is Q S Q, which is symmetric because
        // Q and S are, so its lower triangle holds it completely. This and the longer products
        // below get the wider 1e-12 tolerance.
        MulPackedSandwich(Sp.data(), Qp.data(), out.data(), n);
        EXPECT_TRUE(Near(out, ref::ToPacked(ref::Mul(ref::Mul(Qf, Sf), Qf)), 1e-12));
        // A product of two symmetric matrices is symmetric when they commute. Passing S twice
        // ensures that, so comparing one triangle covers the whole product.
        PackedSymmetricProduct(Sp.data(), Sp.data(), out.data(), n);
        EXPECT_TRUE(Near(out, ref::ToPacked(ref::Mul(Sf, Sf)), 1e-12));
        PackedLowerOuterProduct(Lp.data(), out.data(), n);
        EXPECT_TRUE(Near(out, ref::ToPacked(ref::Mul(Lf, ref::T(Lf)))));
        PackedLowerCongruence(Lp.data(), Sp.data(), out.data(), n);
        EXPECT_TRUE(Near(out, ref::ToPacked(ref::Mul(ref::Mul(ref::T(Lf), Sf), Lf)), 1e-12));

        // Sandwiches with a rectangular A: A'S A and A S A'.
        Mat R = rng.Random(n, k);
        // atsa holds a packed k x k result, 28 elements for k = 7. work is sized by the larger
        // dimension because the two sandwiches pass n and k in opposite order, and the extra
        // element keeps it nonempty when both are 0.
        std::vector<double> atsa(static_cast<size_t>(k * (k + 1) / 2)), work(static_cast<size_t>(2 * std::max(n, k) + 1));
        PackedAtSA(Sp.data(), R.data(), atsa.data(), work.data(), n, k);
        EXPECT_TRUE(Near(atsa, ref::ToPacked(ref::Mul(ref::T(R), ref::Mul(Sf, R))), 1e-12));
        // The workspace is optional: a null pointer must give the same result as a supplied
        // buffer.
        PackedAtSA(Sp.data(), R.data(), atsa.data(), nullptr, n, k);
        EXPECT_TRUE(Near(atsa, ref::ToPacked(ref::Mul(ref::T(R), ref::Mul(Sf, R))), 1e-12));
        Mat W = rng.Random(k, n);
        // W is k x n, so the dimensions swap to k, n. The result is again of order k and atsa can
        // be reused.
        PackedASAt(Sp.data(), W.data(), atsa.data(), work.data(), k, n);
        EXPECT_TRUE(Near(atsa, ref::ToPacked(ref::Mul(W, ref::Mul(Sf, ref::T(W)))), 1e-12));

        std::vector<double> diag(static_cast<size_t>(n));
        PackedSandwichDiagonal(Sp.data(), Qp.data(), diag.data(), n);
        const Mat qsq = ref::Mul(ref::Mul(Qf, Sf), Qf);
        for (long i = 0; i < n; ++i) EXPECT_NEAR(diag[i], qsq(i, i), 1e-12 * (1 + std::fabs(qsq(i, i))));

        const Mat Af = rng.Random(n, n);
        Mat Bm = rng.Random(n, k);
        std::vector<double> qd(static_cast<size_t>(k));
        // Element i is b_i' A b_i for column i of Bm. Af is a general matrix, so this must not
        // depend on symmetry.
        QuadFormDiagonal(Af.data(), Bm.data(), qd.data(), n, k);
        const Mat bab = ref::Mul(ref::T(Bm), ref::Mul(Af, Bm));
        for (long i = 0; i < k; ++i) EXPECT_NEAR(qd[i], bab(i, i), 1e-12 * (1 + std::fabs(bab(i, i))));
        Mat full(k, k);
        // B'A B inherits the asymmetry of Af, which is why its output is full, unlike the packed
        // result of PackedAtSA.
        FullAtSA(Af.data(), Bm.data(), full.data(), n, k);
        EXPECT_TRUE(Near(full, bab, 1e-12));
        Mat mixed(n, n);
        MixedSandwich(Af.data(), Sp.data(), mixed.data(), n);
        EXPECT_TRUE(Near(mixed, ref::Mul(ref::Mul(Sf, Af), Sf), 1e-12));

        // Element (0, 0) is read just when the product has storage; otherwise the quadratic form
        // counts as 0.
        const double qf = ref::Mul(ref::T(xv), ref::Mul(Sf, xv)).v.empty() ? 0.0
                                                                           : ref::Mul(ref::T(xv), ref::Mul(Sf, xv))(0, 0);
        EXPECT_NEAR(QuadFormPacked(Sp.data(), x.data(), n), qf, 1e-12 * (1 + std::fabs(qf)));
        const double qa = n ? ref::Mul(ref::T(xv), ref::Mul(Af, xv))(0, 0) : 0.0;
        EXPECT_NEAR(QuadFormFull(Af.data(), x.data(), n), qa, 1e-12 * (1 + std::fabs(qa)));
        double tr = 0.0;
        const Mat sq = ref::Mul(Sf, Qf);
        for (long i = 0; i < n; ++i) tr += sq(i, i);
        // tr(S Q) is the sum of S(i, j) Q(i, j) over both triangles, so in packed form an
        // off-diagonal product counts twice and a diagonal one once.
        EXPECT_NEAR(TracePackedProduct(Sp.data(), Qp.data(), n), tr, 1e-12 * (1 + std::fabs(tr)));

        // Outer-product updates.
        auto z = rng.Vector(n);
        Mat zv(n, 1);
        zv.v = z;
        auto upd = Sp;
        PackedAddOuter(upd.data(), x.data(), n);
        EXPECT_TRUE(Near(upd, ref::ToPacked(ref::Add(Sf, ref::Mul(xv, ref::T(xv))))));
        // Start again from S, since the previous update was added in place.
        upd = Sp;
        PackedAddScaledOuter(upd.data(), x.data(), n, -0.75);
        Mat xx = ref::Mul(xv, ref::T(xv));
        for (double& e : xx.v) e *= -0.75;
        EXPECT_TRUE(Near(upd, ref::ToPacked(ref::Add(Sf, xx))));
        upd = Sp;
        // Adding x z' alone would break symmetry; the pair x z' + z x' keeps the result packable.
        PackedAddSymOuter(upd.data(), x.data(), z.data(), n);
        EXPECT_TRUE(Near(upd, ref::ToPacked(ref::Add(Sf, ref::Add(ref::Mul(xv, ref::T(zv)), ref::Mul(zv, ref::T(xv)))))));

        // Cross products of rectangular blocks.
        Mat P = rng.Random(k, n), Q = rng.Random(k, n);
        std::vector<double> cp(Sp.size());
        PackedCrossProduct(P.data(), Q.data(), cp.data(), k, n);
        // Only the lower triangle of X'Y is asked for.
        const auto want = ref::Mul(ref::T(P), Q);
        // P'Q is not symmetric, so ToPacked's whole-matrix view does not apply and the elements
        // with j <= i are compared one by one.
        for (long i = 0; i < n; ++i)
            for (long j = 0; j <= i; ++j)
                EXPECT_NEAR(cp[PackedIndex(i, j)], want(i, j), 1e-13 * (1 + std::fabs(want(i, j))));
        Mat U = rng.Random(n, k), V = rng.Random(n, k);
        PackedOuterCrossProduct(U.data(), V.data(), cp.data(), n, k);
        const auto uv = ref::Mul(U, ref::T(V));
        for (long i = 0; i < n; ++i)
            for (long j = 0; j <= i; ++j) EXPECT_NEAR(cp[PackedIndex(i, j)], uv(i, j), 1e-13 * (1 + std::fabs(uv(i, j))));
        // U V' + V U' is symmetric, so unlike the two cross products above it can be compared as a
        // whole packed matrix.
        PackedSymOuterSum(U.data(), V.data(), cp.data(), n, k);
        EXPECT_TRUE(Near(cp, ref::ToPacked(ref::Add(uv, ref::T(uv)))));

        // Storage conversions.
        Mat unpacked(n, n);
        UnpackLowerTriangle(Lp.data(), unpacked.data(), n);
        EXPECT_TRUE(Near(unpacked, Lf));
        // unpacked still holds Lf with zeros above the diagonal, so this passes just if both
        // triangles are written.
        PackedToFull(Sp.data(), unpacked.data(), n);
        EXPECT_TRUE(Near(unpacked, Sf));
        std::vector<double> back(Sp.size());
        // The last three arguments are the block order, the row count of the full array and the
        // starting row and column. Elements are copied without arithmetic, so equality is exact.
        FullToPacked(Sf.data(), back.data(), n, n, 0);
        EXPECT_EQ(back, Sp);
        std::vector<double> both(static_cast<size_t>(n * n));
        UnpackSymmetricToFull(Sp.data(), both.data(), n);
        EXPECT_EQ(both, Sf.v);
        PackedIdentity(back.data(), n);
        EXPECT_EQ(back, ref::ToPacked(ref::Identity(n)));
    }
}

TEST(MatrixKernels, PackedIndexAndLeadingBlockQuadraticForm) {
    EXPECT_EQ(PackedIndex(0, 0), 0);
    EXPECT_EQ(PackedIndex(1, 0), 1);
    // The index is i(i + 1)/2 + j for j <= i: here 3 + 1 = 4, and 6 + 3 = 9 for (3, 3).
    EXPECT_EQ(PackedIndex(2, 1), 4);
    EXPECT_EQ(PackedIndex(3, 3), 9);
    // x'S x over the leading 2 x 2 block of a 3 x 3 matrix.
    const double S[6] = {2, 1, 3, 100, 100, 100};
    const double x[2] = {1, -1};
    EXPECT_DOUBLE_EQ(QuadFormPacked(S, x, 2), 2 - 2 + 3);
}

TEST(MatrixKernels, FullToPackedTakesADiagonalBlock) {
    // 3 x 3 array, block of order 2 starting at row and column 1.
    const double full[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    double S[3];
    // Stored by column, element (2, 1) is at 2 + 1 * 3 = 5 and holds 6. Reading by rows would give
    // 8 instead.
    FullToPacked(full, S, 2, 3, 1);
    EXPECT_EQ(S[0], 5.0);
    EXPECT_EQ(S[1], 6.0);
    EXPECT_EQ(S[2], 9.0);
}

TEST(Sweep, AllPivotsInvertAndRegressorPivotsRegress) {
    ref::Rng rng;
    const Mat S = rng.Spd(4);
    Mat A = S;
    // A return of 0 means the pivot was accepted. Sweeping the four pivots in place turns S into
    // its inverse, with positive sign.
    for (long k = 0; k < 4; ++k) EXPECT_EQ(SweepPivot(A.data(), 4, k), 0);
    EXPECT_TRUE(Near(ref::Mul(S, A), ref::Identity(4), 1e-12));
    // y = 2 + 3x exactly (plus one residual): sweep the two regressor pivots.
    const double x[4] = {0, 1, 2, 3}, y[4] = {2, 5, 8.5, 11};
    Mat Z(4, 3);
    for (int t = 0; t < 4; ++t) {
        Z(t, 0) = 1;
        Z(t, 1) = x[t];
        Z(t, 2) = y[t];
    }
    // The response is the last column, so after sweeping pivots 0 and 1 the last column holds the
    // coefficients in rows 0 and 1 and the residual sum of squares on the diagonal.
    Mat C = ref::Mul(ref::T(Z), Z);
    SweepPivot(C.data(), 3, 0);
    SweepPivot(C.data(), 3, 1);
    // Least squares by hand: slope = Sxy / Sxx, intercept = ybar - slope xbar.
    const double xb = 1.5, yb = 26.5 / 4;
    double sxy = 0, sxx = 0;
    for (int t = 0; t < 4; ++t) {
        sxy += (x[t] - xb) * (y[t] - yb);
        sxx += (x[t] - xb) * (x[t] - xb);
    }
    // With these data sxy = 15.25 and sxx = 5, so the slope is 3.05, the intercept 6.625 - 4.575 =
    // 2.05 and the residual sum of squares 0.175.
    const double b1 = sxy / sxx, b0 = yb - b1 * xb;
    double rss = 0;
    for (int t = 0; t < 4; ++t) rss += (y[t] - b0 - b1 * x[t]) * (y[t] - b0 - b1 * x[t]);
    EXPECT_NEAR(C(0, 2), b0, 1e-12);
    EXPECT_NEAR(C(1, 2), b1, 1e-12);
    EXPECT_NEAR(C(2, 2), rss, 1e-12);
}

TEST(Sweep, TinyPivotDropsRowAndColumnAndOutOfRangeDoesNothing) {
    double A[4] = {1e-21, 2, 3, 4};
    // A pivot that is too small returns 1 and has its row and column zeroed. The remaining element
    // stays 4, as no elimination takes place.
    EXPECT_EQ(SweepPivot(A, 2, 0), 1);
    EXPECT_EQ(A[0], 0.0);
    EXPECT_EQ(A[1], 0.0);
    EXPECT_EQ(A[2], 0.0);
    EXPECT_EQ(A[3], 4.0);
    double B[4] = {-1, 2, 3, 4};
    // A negative pivot is refused in the same way. An ordinary sweep would have changed the last
    // element to 4 - 2 * 3 / -1 = 10.
    EXPECT_EQ(SweepPivot(B, 2, 0), 1);
    EXPECT_EQ(B[3], 4.0);
    double C[4] = {1, 2, 3, 4};
    // An index outside 0..n-1 also returns 0, so the return value does not tell it apart from a
    // completed sweep.
    EXPECT_EQ(SweepPivot(C, 2, 2), 0);
    EXPECT_EQ(SweepPivot(C, 2, -1), 0);
    EXPECT_EQ(C[0], 1.0);
    EXPECT_EQ(C[3], 4.0);
}
