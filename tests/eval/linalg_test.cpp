// The built-ins of linear algebra against independent values: the constants below were
// computed once by linalg_reference.R beside this file.
#include <cmath>
#include <complex>
#include <vector>

#include "core/matrix.h"
#include "eval/fn_support.h"
#include "eval/views.h"
#include "eval_fixture.h"

namespace {

// Checks the matrix built-ins by running tiny postfix programs: operand arrays are pushed,
// operation codes follow, and the test reads the result entry that evaluation leaves behind.
// Answers that are unique are compared with reference constants; factors whose signs or basis may
// vary are normalised first, or multiplied back together and compared with the input. Rectangular
// matrices are held column by column, symmetric operands as a packed lower triangle row by row. A
// new evaluation replaces the result entry, so a test fetches what it needs before running the
// next program. Failing calls are recognised by their error numbers.
const std::vector<double> kInverseG{0.43564356435643564, -0.1386138613861386, -0.019801980198019809, 0.17821782178217821, 0.30693069306930693, -0.099009900990099001, -0.099009900990099001, -0.059405940594059396, 0.2772277227722772};
const std::vector<double> kDetG{25.25};
const std::vector<double> kLogDetS{3.7841896339182615};
// The full 3 x 3 factor by columns, zeros above the diagonal included: the first column is 2, 0.5,
// 1.
const std::vector<double> kCholS{2, 0.5, 1, 0, 1.6583123951776999, 0, 0, 0, 2};
const std::vector<double> kSingularW{9.5255180915651074, 0.51430058065864426};
const std::vector<double> kGinvW{-1.3333333333333337, 1.0833333333333337, -0.33333333333333293, 0.33333333333333298, 0.66666666666666652, -0.41666666666666652};
// Held as a projection because a null space basis is not unique. The unit vector (1, -2, 1) /
// sqrt(6) and its negative both give 1/6 in the corner.
const std::vector<double> kNullProjectionW{0.1666666666666663, -0.33333333333333304, 0.16666666666666657, -0.33333333333333304, 0.66666666666666685, -0.33333333333333354, 0.16666666666666657, -0.33333333333333354, 0.16666666666666685};
const std::vector<double> kQ{0.87287156094396945, 0.43643578047198478, 0.21821789023599239, -0.4833122526801214, 0.8348120728111188, 0.26362486509824806, -0.067115605521402444, -0.33557802760701216, 0.93961847729963399};
// Goes with kQ under the convention that the diagonal of R is positive; computed factors are
// brought to that form before the comparison.
const std::vector<double> kR{2.2912878474779199, 0, 0, 0.65465367070797731, 3.2513733362117265, 0, 1.7457431218879389, 1.6476554068640501, 3.3893380788308227};
const std::vector<double> kEigenValues{6.8312544306982055, 3.0722239520050731, 2.0965216172967183};
const std::vector<double> kEigenVectors{-0.61656715820016161, -0.25800444463819505, -0.74382702691950708, -0.32576727330278121, -0.77650188137195308, 0.53937047738144539, 0.71674306628934181, -0.57487262482462431, -0.39471615390480097};
const std::vector<double> kSolveGb{0.49504950495049505, 0.29702970297029702, 0.61386138613861385};

const std::vector<double> kProductKron{0.5, -1, 1.5, -3, 2, 1, 6, 3, 3, -2, 9, -6, 1, -2, 2, -4, 4, 2, 8, 4, 6, -4, 12, -8};
const std::vector<double> kProductKronMult{73.5, -27, 160.5, -59, 8.5, -3, 19.5, -7};
const std::vector<double> kProductKronId{9, 12, 15, 19, 26, 33, 3, 2, 1, 5, 4, 3};
const std::vector<double> kQuadFormSW{197, 255, 255, 332};
const std::vector<double> kQuadFormGW{164, 204, 208, 260};
const std::vector<double> kCorrelationS{1, 0.28867513459481287, 0.44721359549995793, 0.28867513459481287, 1, 0.12909944487358055, 0.44721359549995793, 0.12909944487358055, 1};

// Real and imaginary parts alternate, so nine complex elements take eighteen numbers.
const std::vector<double> kComplexInverseZ{0.3902439024390244, -0.17886178861788618, -0.050406504065040637, 0.05365853658536586, 0.03414634146341463, 0.092682926829268319, 0.089430894308943104, -0.13821138211382117, 0.30650406504065042, -0.025203252032520326, -0.04634146341463416, 0.017073170731707329, -0.10569105691056913, -0.048780487804878085, 0.031707317073170753, -0.15203252032520331, 0.23658536585365858, 0.070731707317073206};
const std::vector<double> kComplexSingularY{4.4721359549995787, 1.7320508075688772};

// Operation codes as the evaluator numbers them. They are written into the code form unchanged, so
// a wrong number here would run a different built-in.
constexpr Word kInv = 178, kDecomp = 185, kPsdFactor = 186, kBqFactor = 190, kQrDecomp = 191, kEigDecomp = 192,
               kSvDecomp = 193, kSolve = 194, kNullSpace = 215, kGinv = 217, kLtOuter = 255, kLtInv = 256,
               kDet = 266, kLogDet = 267, kTranspose = 373, kCorrToCv = 197, kKronId = 200, kMqForm = 202,
               kMqFormDiag = 203, kTrace = 265, kKronecker = 376, kKronMult = 377, kSum = 378, kAvg = 379,
               kMaxValue = 380, kMinValue = 381, kMaxIndex = 382, kMinIndex = 383, kCvToCorr = 386, kStereo = 387,
               kSeqRange = 389, kTrapezoid = 390, kSimpson = 391, kMatPeek = 218, kMatPoke = 219, kSweep = 370,
               kSweepTop = 371, kSweepList = 372, kPatchMat = 374, kPatchZero = 375, kCxInv = 288, kCxAdj = 289,
               kCxDiag = 291, kCxSvd = 292;

class Linalg : public EvalTest {
protected:
    // Copies the values in storage order without checking their count, so the list must fit the
    // shape: nine values for a rectangular 3 x 3, but six for a packed symmetric one.
    static MATRIX* Make(int type, std::int64_t rows, std::int64_t columns, const std::vector<double>& values) {
        MATRIX* m = NewTempArray(type);
        double* d = static_cast<double*>(DimensionArray(m, rows, columns));
        for (std::size_t k = 0; k < values.size(); ++k) d[k] = values[k];
        return m;
    }
    // By rows this is 2 -1 0.5, 1 3 1, 0.5 1 4. It is not symmetric, so a mix-up of rows and
    // columns shows in the results.
    MATRIX* G() { return Make(kTypeRectReal, 3, 3, {2, 1, 0.5, -1, 3, 1, 0.5, 1, 4}); }
    // The packed rows are 4, then 1 3, then 2 0.5 5. The matrix is positive definite, so it has a
    // Cholesky factor.
    MATRIX* S() { return Make(kTypeSymmetricReal, 3, 3, {4, 1, 3, 2, 0.5, 5}); }
    // By rows 1 2, 3 4, 5 6: of full column rank but not square, so it also serves as the bad
    // argument where a square matrix is required.
    MATRIX* W() { return Make(kTypeRectReal, 3, 2, {1, 3, 5, 2, 4, 6}); }

    // Pushes the arrays, runs the built-ins in turn and returns the result entry's type.
    Word Run(std::initializer_list<MATRIX*> args, std::initializer_list<Word> opcodes) {
        // Operands are pushed in argument order, then the operations run in turn, a later one
        // taking the result of the one before. That is how the factor from kDecomp reaches kInv.
        CodeBuilder b;
        for (MATRIX* a : args) b.Address(a, a->TypeCode());
        for (Word op : opcodes) b.Op(static_cast<std::int32_t>(op));
        b.Op(op::kEnd);
        return Eval(b);
    }
    int RunError(std::initializer_list<MATRIX*> args, Word opcode) {
        CodeBuilder b;
        for (MATRIX* a : args) b.Address(a, a->TypeCode());
        b.Op(static_cast<std::int32_t>(opcode)).Op(op::kEnd);
        return EvalError(b);
    }
    // The elements of an array column by column (a packed one in full).
    static std::vector<double> Full(MATRIX* m) {
        // The descriptor lets packed and rectangular arrays be read alike: a symmetric 3 x 3
        // yields nine elements, and a packed lower factor yields zeros above its diagonal.
        ValueDescriptor v;
        ReadValueDescriptor(m, v);
        return builtin::RealElements(v);
    }
    // A decomposition returns an array whose data are pointers to its parts, numbered from 0: U,
    // s, V for the singular values, Q and R for QR, values and then vectors for the eigenproblem.
    static MATRIX* Piece(MATRIX* list, int k) { return static_cast<MATRIX**>(list->data)[k]; }
    MATRIX* ResultArray() { return ResultEntry().Pointer<MATRIX>(); }
};

void ExpectNear(const std::vector<double>& got, const std::vector<double>& want) {
    // A wrong length must stop the loop below from reading past the end. The assertion leaves just
    // this helper; the calling test goes on.
    ASSERT_EQ(got.size(), want.size());
    // The tolerance is relative for large values and absolute below 1: about 3.3e-8 for 332, but
    // 1e-10 for an expected 0, where a relative bound would allow no rounding at all.
    for (std::size_t k = 0; k < got.size(); ++k)
        EXPECT_NEAR(got[k], want[k], 1e-10 * std::max(1.0, std::fabs(want[k]))) << "element " << k;
}

// U diag(s) V' of rows x k U and columns x k V.
std::vector<double> Reconstruct(const std::vector<double>& u, const std::vector<double>& s,
                                const std::vector<double>& v, long rows, long columns) {
    // The inner dimension comes from the count of singular values, so U and V must have that many
    // columns, as in the thin form. Signs cancel in the product, so no normalising is needed.
    const long k = static_cast<long>(s.size());
    std::vector<double> a(static_cast<std::size_t>(rows * columns), 0.0);
    for (long j = 0; j < columns; ++j)
        for (long i = 0; i < rows; ++i)
            for (long l = 0; l < k; ++l) a[i + j * rows] += u[i + l * rows] * s[l] * v[j + l * columns];
    return a;
}

// Forms B B' from an orthonormal basis B. The result depends on the space spanned and not on the
// basis chosen, so signs and rotations drop out. The number of columns follows from the size: 3
// elements in 3 rows make one.
std::vector<double> Projection(const std::vector<double>& basis, long rows) {
    const long k = static_cast<long>(basis.size()) / rows;
    std::vector<double> p(static_cast<std::size_t>(rows * rows), 0.0);
    for (long j = 0; j < rows; ++j)
        for (long i = 0; i < rows; ++i)
            for (long l = 0; l < k; ++l) p[i + j * rows] += basis[i + l * rows] * basis[j + l * rows];
    return p;
}

TEST_F(Linalg, InversesAndDeterminantsMatchTheReference) {
    Run({G()}, {kInv});
    ExpectNear(Full(ResultArray()), kInverseG);
    Run({G()}, {kDet});
    EXPECT_NEAR(ResultEntry().Real(), kDetG[0], 1e-10 * kDetG[0]);
    Run({S()}, {kLogDet});
    EXPECT_NEAR(ResultEntry().Real(), kLogDetS[0], 1e-10 * kLogDetS[0]);
    // Ties the two built-ins together: the determinant of S is (2 * 1.6583 * 2)^2 = 44, and log 44
    // = 3.78419.
    Run({S()}, {kDet});
    EXPECT_NEAR(std::log(ResultEntry().Real()), kLogDetS[0], 1e-10 * kLogDetS[0]);
    Run({S()}, {kDecomp});
    ExpectNear(Full(ResultArray()), kCholS);
    // INV fused after %DECOMP inverts the factor: L^-1 L = I.
    Run({S()}, {kDecomp, kInv});
    const std::vector<double> li = Full(ResultArray());
    std::vector<double> product(9, 0.0);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            for (int l = 0; l < 3; ++l) product[i + j * 3] += li[i + l * 3] * kCholS[l + j * 3];
    ExpectNear(product, {1, 0, 0, 0, 1, 0, 0, 0, 1});
}

TEST_F(Linalg, DeterminantOfSymmetricMatricesIsSignedAndMissingPropagates) {
    // A squared Cholesky diagonal can never be negative, so the indefinite cases fail if the
    // determinant of a symmetric matrix relies on that factor alone. For packed 2, 3, 2 the value
    // is 2 * 2 - 3 * 3 = -5.
    struct Case {
        std::vector<double> packed;
        double det;
    } cases[] = {
        {{1, 0, -1}, -1},      // indefinite but regular
        {{2, 3, 2}, 4 - 9},    // indefinite with off-diagonal terms
        {{1, 1, 1}, 0},        // singular
        {{4, 2, 3}, 12 - 4},   // positive definite
    };
    for (const Case& c : cases) {
        Run({Make(kTypeSymmetricReal, 2, 2, c.packed)}, {kDet});
        // The bound is absolute because one expected value is 0. The off-diagonal element differs
        // in each case and so labels a failure.
        EXPECT_NEAR(ResultEntry().Real(), c.det, 1e-12) << c.packed[1];
    }
    // The missing element would be multiplied by the 0 opposite it, yet the result must still be
    // missing and not 1.
    Run({Make(kTypeRectReal, 2, 2, {1, MissingValue, 0, 1})}, {kDet});
    EXPECT_FALSE(IsValidValue(ResultEntry().Real()));
    // The determinant is -1, which has no real logarithm: the answer is a missing value, not an
    // error.
    Run({Make(kTypeSymmetricReal, 2, 2, {1, 0, -1})}, {kLogDet});
    EXPECT_FALSE(IsValidValue(ResultEntry().Real()));
}

TEST_F(Linalg, LowerTriangularProductsAndInverse) {
    MATRIX* l = Make(kTypeRectReal, 3, 3, kCholS);
    Run({l}, {kLtOuter});
    // The factor is passed as a plain rectangular array with explicit zeros, and L L' must give
    // back S.
    ExpectNear(Full(ResultArray()), Full(S()));
    Run({l}, {kLtInv});
    MATRIX* inverse = ResultArray();
    EXPECT_EQ(inverse->shape, kShapePackedLower);
    // Inverting the packed lower result once more must return the original factor, which also
    // tests the inverse on that storage shape.
    Run({inverse}, {kInv});
    ExpectNear(Full(ResultArray()), kCholS);
}

TEST_F(Linalg, SingularValuesGeneralisedInverseAndNullSpace) {
    // The second pass uses the transpose, 2 x 3 instead of 3 x 2. The singular values stay the
    // same while the sizes of U and V swap.
    for (bool wide : {false, true}) {
        MATRIX* a = W();
        if (wide) {
            Run({a}, {kTranspose});
            a = ResultArray();
        }
        const long rows = wide ? 2 : 3, columns = wide ? 3 : 2;
        // A fatal check, since the lines below read the result as a list of array pointers.
        ASSERT_EQ(Run({a}, {kSvDecomp}), kTypeVectorRectReal);
        MATRIX* list = ResultArray();
        EXPECT_EQ(Piece(list, 0)->rows, rows);
        // Two columns in both passes: the decomposition is the thin one, with no third column of U
        // for the tall matrix.
        EXPECT_EQ(Piece(list, 0)->columns, 2);
        EXPECT_EQ(Piece(list, 2)->rows, columns);
        ExpectNear(Full(Piece(list, 1)), kSingularW);
        ExpectNear(Reconstruct(Full(Piece(list, 0)), Full(Piece(list, 1)), Full(Piece(list, 2)), rows, columns),
                   Full(a));
        Run({a}, {kNullSpace});
        MATRIX* basis = ResultArray();
        // Both passes expect the same line in three dimensions. For the wide matrix it is the
        // ordinary null space; for the tall one it is the direction orthogonal to the columns, as
        // (1, 3, 5) and (2, 4, 6) both give 0 against (1, -2, 1).
        EXPECT_EQ(basis->rows, 3);
        EXPECT_EQ(basis->columns, 1);
        ExpectNear(Projection(Full(basis), 3), kNullProjectionW);
        // The generalised inverse of the transpose is the transpose of the inverse.
        Run({a}, {kGinv});
        MATRIX* inverse = ResultArray();
        EXPECT_EQ(inverse->rows, columns);
        // For the wide pass the elements are reordered to the 3 x 2 transpose: its first column is
        // the first row of the 2 x 3 inverse, elements 0, 2 and 4.
        std::vector<double> want = kGinvW;  // 2 x 3
        if (wide)
            want = {kGinvW[0], kGinvW[2], kGinvW[4], kGinvW[1], kGinvW[3], kGinvW[5]};
        ExpectNear(Full(inverse), want);
    }
    // A zero matrix: every right singular vector spans the null space.
    Run({Make(kTypeRectReal, 2, 2, {0, 0, 0, 0})}, {kNullSpace});
    // Two orthonormal vectors span the whole plane, so their projection is the identity whatever
    // pair is returned.
    ExpectNear(Projection(Full(ResultArray()), 2), {1, 0, 0, 1});
}

TEST_F(Linalg, QrEigenAndSolveMatchTheReference) {
    Run({G()}, {kQrDecomp});
    MATRIX* qr = ResultArray();
    std::vector<double> q = Full(Piece(qr, 0)), r = Full(Piece(qr, 1));
    // Turning the sign of a column of Q together with the same row of R leaves the product
    // unchanged. This brings the factors to the positive diagonal that the constants use.
    for (int k = 0; k < 3; ++k)
        if (r[k + k * 3] < 0)
            for (int j = 0; j < 3; ++j) q[j + k * 3] = -q[j + k * 3], r[k + j * 3] = -r[k + j * 3];
    ExpectNear(q, kQ);
    ExpectNear(r, kR);

    Run({S()}, {kEigDecomp});
    MATRIX* eigen = ResultArray();
    ExpectNear(Full(Piece(eigen, 0)), kEigenValues);
    std::vector<double> v = Full(Piece(eigen, 1));
    for (int k = 0; k < 3; ++k) {
        // An eigenvector is fixed only up to its sign. The first components of the reference
        // vectors are all nonzero, so the sign of the product there tells whether to flip the
        // column.
        const double sign = v[k * 3] * kEigenVectors[k * 3] < 0 ? -1 : 1;
        for (int j = 0; j < 3; ++j) v[j + k * 3] *= sign;
    }
    ExpectNear(v, kEigenVectors);

    Run({G(), Make(kTypeVectorReal, 3, 1, {1, 2, 3})}, {kSolve});
    ExpectNear(Full(ResultArray()), kSolveGb);
}

TEST_F(Linalg, FactorsInAnOrder) {
    // The reversed order: F F' = S with F upper triangular in the original numbering.
    MATRIX* order = NewTempArray(kTypeVectorInteger);
    // The pointer is kept because the same array is made invalid through it at the end of the
    // test.
    auto* o = static_cast<std::int64_t*>(DimensionArray(order, 3, 1));
    o[0] = 3, o[1] = 2, o[2] = 1;
    Run({S(), order}, {kPsdFactor});
    const std::vector<double> f = Full(ResultArray());
    EXPECT_EQ(f[1], 0);  // F(2, 1)
    EXPECT_EQ(f[2], 0);  // F(3, 1)
    EXPECT_EQ(f[5], 0);  // F(3, 2)
    // Checks the defining property F F' = S, which holds whatever route the factoring takes
    // through the order.
    std::vector<double> ff(9, 0.0);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            for (int l = 0; l < 3; ++l) ff[i + j * 3] += f[i + l * 3] * f[j + l * 3];
    ExpectNear(ff, Full(S()));
    // With A the identity the long-run factor is the Cholesky factor.
    Run({S(), Make(kTypeRectReal, 3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1})}, {kBqFactor});
    ExpectNear(Full(ResultArray()), kCholS);
    // The order becomes 3, 2, 3: it repeats 3 and lacks 1, so it is no permutation and must be
    // refused.
    o[2] = 3;
    EXPECT_EQ(RunError({S(), order}, kPsdFactor), 1502);
}

TEST_F(Linalg, BadArgumentsAreNumberedErrors) {
    // The second row is twice the first, 2 4 6 against 1 2 3, so no inverse exists.
    MATRIX* singular = Make(kTypeRectReal, 3, 3, {1, 2, 1, 2, 4, 1, 3, 6, 1});
    MATRIX* b = Make(kTypeVectorReal, 3, 1, {1, 2, 3});
    // The number depends on the built-in as well as on the fault: the same singular matrix gives
    // 614 from the inverse but 620 from the solver, and the same non-square one gives 603 or, from
    // the Cholesky factor, 607.
    struct Case {
        std::vector<MATRIX*> args;
        Word opcode;
        int error;
    } cases[] = {
        {{singular, b}, kSolve, 620},
        {{S(), singular}, kBqFactor, 620},
        {{G(), Make(kTypeVectorReal, 2, 1, {1, 2})}, kSolve, 602},
        {{W()}, kQrDecomp, 603},
        {{W()}, kInv, 603},
        {{W()}, kDet, 603},
        {{W()}, kDecomp, 607},
        {{singular}, kInv, 614},
    };
    for (const Case& c : cases) {
        // Built by hand because the operands sit in a vector, while RunError takes an initializer
        // list.
        CodeBuilder code;
        for (MATRIX* a : c.args) code.Address(a, a->TypeCode());
        code.Op(static_cast<std::int32_t>(c.opcode)).Op(op::kEnd);
        EXPECT_EQ(EvalError(code), c.error) << "opcode " << c.opcode;
    }
}

TEST_F(Linalg, StructuredProductsMatchTheReference) {
    MATRIX* k1 = Make(kTypeRectReal, 2, 2, {1, 3, 2, 4});
    MATRIX* k2 = Make(kTypeRectReal, 2, 3, {0.5, -1, 2, 1, 3, -2});
    // Six rows, to match both the 2 * 3 columns of the Kronecker product and a whole number of
    // blocks for kKronId.
    MATRIX* d = Make(kTypeRectReal, 6, 2, {1, 2, 3, 4, 5, 6, -1, 0, 1, 2, 1, 0});
    Run({k1, k2}, {kKronecker});
    EXPECT_EQ(ResultArray()->rows, 4);
    // The blocks are the elements of k1 times k2: the first column is 1 * (0.5, -1) followed by 3
    // * (0.5, -1).
    ExpectNear(Full(ResultArray()), kProductKron);
    Run({k1, k2, d}, {kKronMult});
    // Equals the Kronecker product times d without forming it as a separate step; the first
    // element is 0.5 + 4 + 9 + 4 + 20 + 36 = 73.5.
    ExpectNear(Full(ResultArray()), kProductKronMult);
    Run({k1, d}, {kKronId});
    // The identity has order 6 / 2 = 3, so element 1 combines rows 1 and 4 of d: 1 * 1 + 2 * 4 =
    // 9.
    ExpectNear(Full(ResultArray()), kProductKronId);
    Run({S(), W()}, {kMqForm});
    // The shape of W'AW follows that of A: symmetric for S, but rectangular for G, whose
    // off-diagonal results 204 and 208 differ.
    EXPECT_EQ(ResultArray()->shape, kShapeSymmetric);
    ExpectNear(Full(ResultArray()), kQuadFormSW);
    Run({G(), W()}, {kMqForm});
    EXPECT_EQ(ResultArray()->shape, kShapeRectangular);
    ExpectNear(Full(ResultArray()), kQuadFormGW);
    Run({G(), W()}, {kMqFormDiag});
    // Elements 0 and 3 are the diagonal of the 2 x 2 form, 164 and 260.
    ExpectNear(Full(ResultArray()), {kQuadFormGW[0], kQuadFormGW[3]});
    // Five rows do not divide into blocks for a matrix with two columns. The next call fails
    // likewise, having three rows where six are needed.
    EXPECT_EQ(RunError({k1, Make(kTypeVectorReal, 5, 1, {1, 2, 3, 4, 5})}, kKronId), 602);
    EXPECT_EQ(RunError({k1, k2, W()}, kKronMult), 602);
    EXPECT_EQ(RunError({W(), W()}, kMqForm), 603);
}

TEST_F(Linalg, CorrelationsAndCovariances) {
    Run({S()}, {kCvToCorr});
    EXPECT_EQ(ResultArray()->shape, kShapeSymmetric);
    ExpectNear(Full(ResultArray()), kCorrelationS);
    Run({Make(kTypeSymmetricReal, 2, 2, {1, 1.0 / 3, 1}), Make(kTypeVectorReal, 2, 1, {4, 9})}, {kCorrToCv});
    // The covariance is the correlation times both standard deviations: 1/3 * 2 * 3 = 2. The
    // vector therefore holds variances, not deviations.
    ExpectNear(Full(ResultArray()), {4, 2, 2, 9});
    EXPECT_EQ(RunError({S(), Make(kTypeVectorReal, 2, 1, {4, 9})}, kCorrToCv), 602);
}

TEST_F(Linalg, ReductionsSkipMissingValues) {
    const double na = MissingValue;
    // The packed values 1, 2, 3 have trace 1 + 3 = 4, skipping the off-diagonal 2. An average
    // divides by the count of valid elements, (1 + 3) / 2 = 2. With nothing valid a sum is 0, but
    // an average or an extreme is missing.
    struct Case {
        int type;
        std::int64_t rows, columns;
        std::vector<double> values;
        Word opcode;
        double want;  // missing for a missing result
    } cases[] = {
        {kTypeSymmetricReal, 2, 2, {1, 2, 3}, kSum, 6},  // each stored element once
        {kTypeSymmetricReal, 2, 2, {1, 2, 3}, kTrace, 4},
        {kTypeRectReal, 2, 2, {1, 5, 7, 2}, kTrace, 3},
        {kTypeVectorReal, 3, 1, {1, na, 3}, kSum, 4},
        {kTypeVectorReal, 3, 1, {1, na, 3}, kAvg, 2},
        {kTypeVectorReal, 2, 1, {na, na}, kAvg, na},
        {kTypeVectorReal, 2, 1, {na, na}, kSum, 0},
        {kTypeVectorReal, 4, 1, {3, 7, 7, 1}, kMaxValue, 7},
        {kTypeVectorReal, 4, 1, {na, 3, -1, na}, kMinValue, -1},
        {kTypeVectorReal, 2, 1, {na, na}, kMaxValue, na},
    };
    for (const Case& c : cases) {
        Run({Make(c.type, c.rows, c.columns, c.values)}, {c.opcode});
        // A missing result is tested by validity, not by comparison; the others are small whole
        // numbers and can be compared exactly.
        if (IsValidValue(c.want))
            EXPECT_EQ(ResultEntry().Real(), c.want) << "opcode " << c.opcode;
        else
            EXPECT_FALSE(IsValidValue(ResultEntry().Real())) << "opcode " << c.opcode;
    }
    // Positions are the first extreme's; with no valid element none (0), whatever an
    // earlier search found.
    Run({Make(kTypeVectorReal, 4, 1, {3, 7, 7, 1})}, {kMaxIndex});
    // Positions count from 1 and are integers, so the raw value is read and not Real(). Of the two
    // 7s the first, at position 2, wins.
    EXPECT_EQ(ResultEntry().value, 2);
    Run({Make(kTypeVectorReal, 3, 1, {3, 1, 1})}, {kMinIndex});
    EXPECT_EQ(ResultEntry().value, 2);
    Run({Make(kTypeVectorReal, 2, 1, {na, na})}, {kMaxIndex});
    EXPECT_EQ(ResultEntry().value, 0);
    EXPECT_EQ(RunError({W()}, kTrace), 603);
}

TEST_F(Linalg, SequencesAndTheStereographicMap) {
    CodeBuilder b;
    // The arguments are first value, last value and count, so the step is 1 / (5 - 1) = 0.25. They
    // are scalars, which Run cannot push.
    b.Real(0).Real(1).Integer(5).Op(static_cast<std::int32_t>(kSeqRange)).Op(op::kEnd);
    Eval(b);
    ExpectNear(Full(ResultArray()), {0, 0.25, 0.5, 0.75, 1});
    Run({Make(kTypeVectorReal, 1, 1, {1})}, {kStereo});
    // The map adds one coordinate: a single 1 becomes the point (1, 0), and two numbers become
    // three.
    ExpectNear(Full(ResultArray()), {1, 0});
    Run({Make(kTypeVectorReal, 2, 1, {1, 2})}, {kStereo});
    const std::vector<double> p = Full(ResultArray());
    EXPECT_NEAR(p[0] * p[0] + p[1] * p[1] + p[2] * p[2], 1, 1e-15);  // on the unit sphere
}

// x^3 - 2x^2 + x + 1 and its integral from 0 to b.
double Cubic(double x) {
    // Nested multiplication, with the same value as the expanded cubic.
    return ((x - 2) * x + 1) * x + 1;
}
// The antiderivative is 0 at 0, so its value at b is the whole integral.
double CubicIntegral(double b) {
    return b * b * b * b / 4 - 2 * b * b * b / 3 + b * b / 2 + b;
}

TEST_F(Linalg, SimpsonIsExactOnCubicsForEveryCountOfPoints) {
    // Odd counts give an even number of intervals, which Simpson's rule can pair; 4, 6 and 10
    // points leave one over, and the result must stay exact on cubics there too.
    for (int n : {3, 4, 5, 6, 9, 10}) {
        // A step of 3/8 is exact in binary, so the points are evenly spaced without rounding.
        const double h = 0.375;
        std::vector<double> x, f;
        for (int i = 0; i < n; ++i) x.push_back(i * h), f.push_back(Cubic(i * h));
        Run({Make(kTypeVectorReal, n, 1, x), Make(kTypeVectorReal, n, 1, f)}, {kSimpson});
        EXPECT_NEAR(ResultEntry().Real(), CubicIntegral((n - 1) * h), 1e-12) << n << " points";
    }
    // The trapezoid rule is exact on straight lines, with uneven spacing too.
    Run({Make(kTypeVectorReal, 3, 1, {0, 1, 3}), Make(kTypeVectorReal, 3, 1, {1, 3, 7})}, {kTrapezoid});
    // The pieces are 1 * (1 + 3) / 2 = 2 and 2 * (3 + 7) / 2 = 10.
    EXPECT_DOUBLE_EQ(ResultEntry().Real(), 12);
    Run({Make(kTypeVectorReal, 1, 1, {0}), Make(kTypeVectorReal, 1, 1, {5})}, {kSimpson});
    // One point spans no interval and integrates to 0, whereas two points are refused by the next
    // call.
    EXPECT_EQ(ResultEntry().Real(), 0);
    EXPECT_EQ(RunError({Make(kTypeVectorReal, 2, 1, {0, 1}), Make(kTypeVectorReal, 2, 1, {1, 1})}, kSimpson), 1502);
    EXPECT_EQ(RunError({Make(kTypeVectorReal, 3, 1, {0, 1, 2}), Make(kTypeVectorReal, 2, 1, {1, 1})}, kTrapezoid),
              602);
}

MATRIX* Integers(std::int64_t rows, std::int64_t columns, std::initializer_list<std::int64_t> values) {
    // A single row or column makes a vector and other shapes a rectangular matrix. The values fill
    // the storage by columns, and their count must equal rows times columns.
    MATRIX* m = NewTempArray(rows == 1 || columns == 1 ? kTypeVectorInteger : kTypeRectInteger);
    auto* d = static_cast<std::int64_t*>(DimensionArray(m, rows, columns));
    for (std::int64_t v : values) *d++ = v;
    return m;
}

TEST_F(Linalg, SweepsInvertAndRestore) {
    MATRIX* a = Make(kTypeRectReal, 2, 2, {4, 2, 2, 3});
    CodeBuilder b;
    b.Address(a, kTypeRectReal).Integer(1).Op(static_cast<std::int32_t>(kSweep)).Op(op::kEnd);
    Eval(b);
    // Pivot 1 gives 1/4 in its place, 2/4 beside it, -2/4 below it and 3 - 2 * 2 / 4 = 2 in the
    // remaining corner.
    ExpectNear(Full(ResultArray()), {0.25, -0.5, 0.5, 2});
    CodeBuilder top;
    top.Address(a, kTypeRectReal).Integer(2).Op(static_cast<std::int32_t>(kSweepTop)).Op(op::kEnd);
    Eval(top);
    // Sweeping pivots 1 and 2 gives the full inverse; with determinant 8 the corners are 3/8 and
    // 4/8.
    ExpectNear(Full(ResultArray()), {0.375, -0.25, -0.25, 0.5});
    // The same pivot twice gives the matrix back; the argument itself is never changed.
    Run({a, Integers(2, 1, {2, 2})}, {kSweepList});
    ExpectNear(Full(ResultArray()), {4, 2, 2, 3});
    ExpectNear(Full(a), {4, 2, 2, 3});
    // Pivots count from 1 to the order, here 2, so these two lie just outside at either end.
    for (Word k : {0, 3}) {
        CodeBuilder bad;
        bad.Address(a, kTypeRectReal).Integer(k).Op(static_cast<std::int32_t>(kSweep)).Op(op::kEnd);
        EXPECT_EQ(EvalError(bad), 1501) << "pivot " << k;
    }
    // The first pivot is valid and the second is not: the whole list must be refused.
    EXPECT_EQ(RunError({a, Integers(2, 1, {1, 3})}, kSweepList), 1501);
    // A packed symmetric matrix is refused even though the pivot itself is in range.
    EXPECT_EQ(RunError({S(), Integers(1, 1, {1})}, kSweepList), 607);
}

TEST_F(Linalg, PatchesReplaceMissingElements) {
    const double na = MissingValue;
    Run({Make(kTypeRectReal, 3, 1, {1, na, 3}), Make(kTypeRectReal, 1, 3, {7, 8, 9})}, {kPatchMat});
    // Patches are taken by position, so a column accepts a row of the same length: the missing
    // second element becomes 8.
    ExpectNear(Full(ResultArray()), {1, 8, 3});
    Run({Make(kTypeRectReal, 2, 1, {na, 2})}, {kPatchZero});
    ExpectNear(Full(ResultArray()), {0, 2});
    // Equal counts are not enough for matrices: 3 x 2 and 2 x 3 both hold six elements, yet they
    // do not match.
    EXPECT_EQ(RunError({W(), Make(kTypeRectReal, 2, 3, {1, 2, 3, 4, 5, 6})}, kPatchMat), 602);
}

TEST_F(Linalg, PeekAndPokeAreAllOrNothing) {
    MATRIX* a = W();
    // Each column of the index array is one row and column pair. Stored by columns, 1, 2, 3, 1
    // means elements (1, 2) and (3, 1), which hold 2 and 5.
    Run({a, Integers(2, 2, {1, 2, 3, 1})}, {kMatPeek});
    ExpectNear(Full(ResultArray()), {2, 5});
    Run({a, Integers(2, 2, {1, 2, 3, 1}), Make(kTypeVectorReal, 2, 1, {10, 20})}, {kMatPoke});
    // Poking changes its argument in place and returns the same array, unlike the sweeps, which
    // leave theirs alone.
    EXPECT_EQ(ResultArray(), a);
    ExpectNear(Full(a), {1, 3, 20, 10, 4, 6});
    // The second index lies outside: nothing is stored, not even the first element.
    EXPECT_EQ(RunError({a, Integers(2, 2, {1, 1, 4, 1}), Make(kTypeVectorReal, 2, 1, {-1, -2})}, kMatPoke), 615);
    ExpectNear(Full(a), {1, 3, 20, 10, 4, 6});
    // Two index pairs need two values, not three.
    EXPECT_EQ(RunError({a, Integers(2, 2, {1, 1, 2, 2}), Make(kTypeVectorReal, 3, 1, {1, 2, 3})}, kMatPoke), 603);
    // Three indices per element do not suit a matrix with two dimensions.
    EXPECT_EQ(RunError({a, Integers(3, 2, {1, 1, 1, 2, 2, 2})}, kMatPeek), 603);
    // Indices start at 1, so row 0 is out of range.
    EXPECT_EQ(RunError({a, Integers(2, 1, {0, 1})}, kMatPeek), 615);
}

using Cx = std::complex<double>;

MATRIX* MakeComplex(std::int64_t rows, std::int64_t columns, const std::vector<Cx>& values) {
    // Only a single column becomes a vector here; a single row stays rectangular, unlike in
    // Integers. The diagonal test passes such a row.
    MATRIX* m = NewTempArray(columns == 1 ? kTypeVectorComplex : kTypeRectComplex);
    auto* d = static_cast<Cx*>(DimensionArray(m, rows, columns));
    for (const Cx& z : values) *d++ = z;
    return m;
}
std::vector<Cx> ComplexData(const MATRIX* m) {
    // Reads the storage directly, so the array must be an unpacked complex one. The copy remains
    // usable after later runs.
    const auto* d = static_cast<const Cx*>(m->data);
    return std::vector<Cx>(d, d + m->rows * m->columns);
}
// (real, imaginary) pairs.
std::vector<double> Pairs(const std::vector<Cx>& z) {
    std::vector<double> p;
    for (const Cx& x : z) p.push_back(x.real()), p.push_back(x.imag());
    return p;
}

TEST_F(Linalg, ComplexInverseAdjointAndSvdMatchTheReference) {
    // Listed by columns, like the real matrices: the first column is 2 + i, 1, -i.
    MATRIX* z = MakeComplex(3, 3, {{2, 1}, {1, 0}, {0, -1}, {-1, 0.5}, {3, 1}, {1, 0}, {0.5, 0}, {0, 2}, {4, -1}});
    Run({z}, {kCxInv});
    ExpectNear(Pairs(ComplexData(ResultArray())), kComplexInverseZ);

    const std::vector<Cx> y{{1, 0}, {0, 1}, {2, -1}, {-1, 2}, {1, 0}, {3, 1}};
    Run({MakeComplex(3, 2, y)}, {kCxAdj});
    MATRIX* h = ResultArray();
    EXPECT_EQ(h->rows, 2);
    // For example, y[3] = -1 + 2i must turn up as -1 - 2i.
    EXPECT_EQ(ComplexData(h)[1], std::conj(y[3]));  // (2, 1) of A^H is the conjugate of (1, 2)

    Run({MakeComplex(3, 2, y)}, {kCxSvd});
    MATRIX* list = ResultArray();
    const std::vector<Cx> u = ComplexData(Piece(list, 0)), s = ComplexData(Piece(list, 1)),
                          v = ComplexData(Piece(list, 2));
    // Fatal size checks, since the reconstruction below indexes both arrays: U is a thin 3 x 2 and
    // V is 2 x 2.
    ASSERT_EQ(u.size(), 6u);
    ASSERT_EQ(v.size(), 4u);
    // The singular values come back in a complex array, so their imaginary parts must be 0.
    ExpectNear(Pairs(s), {kComplexSingularY[0], 0, kComplexSingularY[1], 0});
    // Rebuilds U S V^H, where V has to be conjugated and not just transposed. Comparing the
    // product avoids the free phase of each pair of singular vectors.
    std::vector<Cx> back(6);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i)
            for (int l = 0; l < 2; ++l) back[i + j * 3] += u[i + l * 3] * s[l] * std::conj(v[j + l * 2]);
    ExpectNear(Pairs(back), Pairs(y));

    Run({MakeComplex(1, 3, {{1, 1}, {2, 0}, {0, -3}})}, {kCxDiag});
    const std::vector<Cx> d = ComplexData(ResultArray());
    ASSERT_EQ(d.size(), 9u);
    // In the 3 x 3 result stored by columns, indices 0, 4 and 8 are the diagonal; index 1 is an
    // off-diagonal element and must be 0.
    EXPECT_EQ(d[4], Cx(2, 0));
    EXPECT_EQ(d[8], Cx(0, -3));
    EXPECT_EQ(d[1], Cx(0, 0));
    // Both columns are the same, so the matrix is singular and gives the same number as the real
    // inverse does.
    EXPECT_EQ(RunError({MakeComplex(2, 2, {{1, 1}, {2, 2}, {1, 1}, {2, 2}})}, kCxInv), 614);
    EXPECT_EQ(RunError({MakeComplex(3, 2, y)}, kCxInv), 603);
}

}  // namespace
