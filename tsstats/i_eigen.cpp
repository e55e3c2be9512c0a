// EIGEN: eigenvalues and eigenvectors of a square matrix (the symmetric method for a
// symmetric matrix, also for A x = lambda B x; complex Hessenberg QR otherwise), and QZ:
// the generalized Schur decomposition of a matrix pair, optionally reordered so that a
// chosen group of generalized eigenvalues comes first.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_4xx.h"
#include "core/messages_6xx.h"
#include "core/messages_14xx.h"
#include "core/messages_20xx.h"
#include "core/missing.h"
#include "eval/evaluator.h"
#include "language/instable.h"
#include "language/interp.h"
#include "language/variables.h"
#include "language/view.h"
#include "numeric/cholesky.h"
#include "numeric/eigen.h"
#include "numeric/lapack_binding.h"
#include "numeric/matops.h"
#include "numeric/qrsvd.h"
#include "nonlinear/optimizer.h"
#include "tsstats/registration.h"

namespace {

// SORT has no default word, and the general method then orders as for ABSOLUTE. DMATRIX=IDENTITY
// asks for the same scaling of the vectors as the SCALE switch.
constexpr OptionDescriptor kEigenOptions[] = {
    {"SCALE", OptionKind::Switch, 0, nullptr, 0},
    {"EXPLAIN", OptionKind::Object, kTypeRectReal, nullptr, 0},
    {"CVALUES", OptionKind::Object, kTypeVectorComplex, nullptr, 0},
    {"CVECTORS", OptionKind::Object, kTypeRectComplex, nullptr, 0},
    {"SORT", OptionKind::Choice, 0, "ABSOLUTE REAL IMAGINARY", 0},
    {"GENERALIZED", OptionKind::Object, kTypeSymmetricReal, nullptr, 0},
    {"DMATRIX", OptionKind::Choice, 0, "EIGEN IDENTITY", 1},
};
constexpr auto kEigSca = OptionIndex(kEigenOptions, "SCALE");
constexpr auto kEigExp = OptionIndex(kEigenOptions, "EXPLAIN");
constexpr auto kEigCva = OptionIndex(kEigenOptions, "CVALUES");
constexpr auto kEigCve = OptionIndex(kEigenOptions, "CVECTORS");
constexpr auto kEigSor = OptionIndex(kEigenOptions, "SORT");
constexpr auto kEigGen = OptionIndex(kEigenOptions, "GENERALIZED");
constexpr auto kEigDma = OptionIndex(kEigenOptions, "DMATRIX");

// BLOCK has no default either; without it no reordering takes place, and CUTOFF and SIZE are not
// looked at.
constexpr OptionDescriptor kQzOptions[] = {
    {"CVALUES", OptionKind::Object, kTypeVectorComplex, nullptr, 0},
    {"EVALUES", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"Q", OptionKind::Object, kTypeRectReal, nullptr, 0},
    {"Z", OptionKind::Object, kTypeRectReal, nullptr, 0},
    {"LAMBDA", OptionKind::Object, kTypeRectReal, nullptr, 0},
    {"OMEGA", OptionKind::Object, kTypeRectReal, nullptr, 0},
    {"BLOCK", OptionKind::Choice, 0, "BELOW ABOVE REAL IMAGINARY", 0},
    {"CUTOFF", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"SIZE", OptionKind::Object, kTypeInteger, nullptr, 0},
};
constexpr auto kQzCva = OptionIndex(kQzOptions, "CVALUES");
constexpr auto kQzEva = OptionIndex(kQzOptions, "EVALUES");
constexpr auto kQzQ = OptionIndex(kQzOptions, "Q");
constexpr auto kQzZ = OptionIndex(kQzOptions, "Z");
constexpr auto kQzLam = OptionIndex(kQzOptions, "LAMBDA");
constexpr auto kQzOme = OptionIndex(kQzOptions, "OMEGA");
constexpr auto kQzBlo = OptionIndex(kQzOptions, "BLOCK");
constexpr auto kQzCut = OptionIndex(kQzOptions, "CUTOFF");
constexpr auto kQzSiz = OptionIndex(kQzOptions, "SIZE");

// The array of parameter i, or null when not given; 125 for anything else.
MATRIX* ArrayParameter(const InstructionView& p, int i) {
    return p.ParameterObject<MATRIX>(i);
}


// A square real matrix: its order, and its data (packed when symmetric). Errors 615, 601
// and 603 (rows, columns, who, "NxN").
const double* SquareMatrix(MATRIX* a, std::int64_t& n, const char* who) {
    // The order of these tests matters: the array must exist and be dimensioned before its type
    // and its sizes mean anything.
    if (!a) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    if (!a->IsDimensioned()) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, a->Name());
    if (a->elementType != kTypeReal) RaiseErrorHere(Msg::ArrayOfGiven, a->rows, a->columns, who, "NxN");
    if (a->shape != kShapeSymmetric && a->rows != a->columns) RaiseErrorHere(Msg::ArrayOfGiven, a->rows, a->columns, who, "NxN");
    n = a->rows;
    // The pointer refers to the array's own storage, so callers copy the values before they
    // dimension results.
    return static_cast<const double*>(a->data);
}

// The full n x n matrix (column-major) of an array's data.
std::vector<double> FullMatrix(const MATRIX* a, const double* data, std::int64_t n) {
    std::vector<double> out(static_cast<std::size_t>(n * n));
    for (std::int64_t j = 0; j < n; ++j)
        for (std::int64_t i = 0; i < n; ++i) {
            double v;
            // Packed storage holds the lower triangle row by row, with (i, j) at i(i+1)/2 + j for
            // i >= j. Elements above the diagonal are read from their mirror image: (2,1) and
            // (1,2) both come from position 4. A transposed array is stored by rows, so its two
            // indices change places.
            if (a->shape == kShapeSymmetric) v = data[i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i];
            else if (a->transposed) v = data[i * n + j];
            else v = data[j * n + i];
            out[static_cast<std::size_t>(j * n + i)] = v;
        }
    return out;
}

// Passes a null array through as a null result, so that callers can hand over outputs that were
// not requested.
double* Dimensioned(MATRIX* a, std::int64_t rows, std::int64_t columns) {
    return a ? static_cast<double*>(DimensionArray(a, rows, columns)) : nullptr;
}

// A result parameter (values or vectors) dimensioned rows x columns and filled with the
// real parts, or with the complex values when the array is complex.
void StoreResult(MATRIX* a, std::int64_t rows, std::int64_t columns, const std::vector<double>& re,
                 const std::vector<double>& im) {
    double* out = Dimensioned(a, rows, columns);
    if (!out) return;
    const bool complex = a->elementType == kTypeComplex;
    // The loop writes as many values as re holds, so its length must equal rows times columns.
    // Complex arrays store the real and imaginary parts side by side: element 3 occupies positions
    // 6 and 7.
    for (std::size_t k = 0; k < re.size(); ++k) {
        if (!complex) {
            out[k] = re[k];
            continue;
        }
        out[2 * k] = re[k];
        out[2 * k + 1] = im[k];
    }
}

// Solves the symmetric problem in packed storage. With GENERALIZED it first turns A x = lambda B x
// into an ordinary symmetric problem, then finds lambda and V through a tridiagonal form. Column i
// of V, starting at i * n, belongs to lambda[i], and the later steps rely on that pairing.
void SymmetricEigen(const InstructionView& p, const double* packed, std::int64_t n, MATRIX* values, MATRIX* vectors) {
    // The packed length, 6 for n = 3. The work is done on a copy, so the user's matrix is not
    // overwritten by the reduction.
    const auto m = static_cast<std::size_t>(n * (n + 1) / 2);
    std::vector<double> A(packed, packed + m);
    std::vector<double> Linv;
    if (MATRIX* gen = p.GivenObject<MATRIX>(kEigGen)) {
        const auto* B = static_cast<const double*>(MATRIX::CheckedData(gen, n, n));
        // The factorization works in place, so it gets a copy of B and the GENERALIZED matrix
        // stays as it was.
        Linv.assign(B, B + m);
        // The reduction to a standard problem needs the Cholesky factor of B: a B that is
        // not positive definite has none, and a factor with a zeroed pivot would give
        // eigenvalues of a different problem.
        long pivot = 0;
        // On success Linv holds the inverse of the lower Cholesky factor in packed form, which is
        // used both for reducing A and for turning the vectors back.
        const long rank = FactorInvertPacked(Linv.data(), static_cast<long>(n), kCholInvertFactor, nullptr, nullptr, &pivot);
        if (rank < n) RaiseErrorHere(Msg::MatrixGivenWithGeneralizedNotPositive, gen->Name(), pivot, static_cast<long>(n));
        // A := L^-1 A L^-T.
        std::vector<double> full(static_cast<std::size_t>(n * n), 0.0), out(m);
        // Expands the packed inverse to a full column-major matrix for the product below; the part
        // above the diagonal stays zero.
        for (std::int64_t i = 0; i < n; ++i)
            for (std::int64_t j = 0; j <= i; ++j) full[static_cast<std::size_t>(j * n + i)] = Linv[static_cast<std::size_t>(i * (i + 1) / 2 + j)];
        PackedASAt(A.data(), full.data(), out.data(), nullptr, static_cast<long>(n), static_cast<long>(n));
        A = out;
    }
    std::vector<double> V(static_cast<std::size_t>(n * n)), lambda(static_cast<std::size_t>(n)), work(static_cast<std::size_t>(n));
    // This call and EigenTridiagonalQL form a pair: lambda, work and V carry the tridiagonal form
    // and its transformation from the first to the second, which turns them into eigenvalues and
    // eigenvectors. Nothing may change them in between.
    TridiagonalizeSymmetric(A.data(), static_cast<long>(n), V.data(), lambda.data(), work.data());
    PollBreak();
    EigenTridiagonalQL(static_cast<long>(n), V.data(), lambda.data(), work.data());
    // An eigenvector y of the reduced matrix gives x = L^-T y as a solution of A x = lambda B x,
    // so the columns of V are converted one by one through separate input and output buffers.
    if (!Linv.empty() && vectors) {
        std::vector<double> x(static_cast<std::size_t>(n)), y(static_cast<std::size_t>(n));
        for (std::int64_t i = 0; i < n; ++i) {
            std::memcpy(x.data(), V.data() + i * n, x.size() * sizeof(double));
            MulPackedLowerTransVec(Linv.data(), x.data(), y.data(), static_cast<long>(n));
            std::memcpy(V.data() + i * n, y.data(), y.size() * sizeof(double));
        }
    }
    // In the ordinary problem a diagonal element of A is the sum over i of lambda[i] times the
    // squared loading, so each entry is the share of variable j due to eigenvalue i. For the
    // matrix with 2 on the diagonal and 1 elsewhere, the eigenvalues 3 and 1 explain 0.75 and 0.25
    // of each variable. A zero diagonal has no shares and gives a missing value.
    if (MATRIX* explain = p.GivenObject<MATRIX>(kEigExp)) {
        double* out = Dimensioned(explain, n, n);
        for (std::int64_t i = 0; i < n; ++i)
            for (std::int64_t j = 0; j < n; ++j) {
                const double v = V[static_cast<std::size_t>(i * n + j)];
                const double ajj = A[static_cast<std::size_t>(j * (j + 1) / 2 + j)];
                out[i * n + j] = ajj != 0.0 ? lambda[static_cast<std::size_t>(i)] * v * v / ajj : MissingValue;
            }
    }
    // Scaling must follow EXPLAIN, whose formula needs the unscaled vectors, and precede the
    // storing of V. An eigenvalue of 4 turns a loading of 0.5 into -1. Where the eigenvalue is
    // zero or negative the whole column becomes zero, which avoids the root of a negative number.
    if (p.Switch(kEigSca) || p.OptionInteger(kEigDma) == 2)
        for (std::int64_t i = 0; i < n; ++i) {
            const double l = lambda[static_cast<std::size_t>(i)];
            const double f = l > 0.0 ? -std::sqrt(l) : 0.0;
            for (std::int64_t j = 0; j < n; ++j) V[static_cast<std::size_t>(i * n + j)] *= f;
        }
    // The values keep the order in which the QL step leaves them, as SORT is not read on this
    // path. The zero vectors supply imaginary parts in case the result array is complex.
    StoreResult(values, n, 1, lambda, std::vector<double>(lambda.size(), 0.0));
    StoreResult(vectors, n, n, V, std::vector<double>(V.size(), 0.0));
    if (MATRIX* cva = p.GivenObject<MATRIX>(kEigCva)) {
        double* out = Dimensioned(cva, n, 1);
        for (std::int64_t i = 0; i < n; ++i) {
            out[2 * i] = lambda[static_cast<std::size_t>(i)];
            out[2 * i + 1] = 0.0;
        }
    }
    if (MATRIX* cve = p.GivenObject<MATRIX>(kEigCve)) {
        double* out = Dimensioned(cve, n, n);
        // The layout of V carries over element by element, with a zero imaginary part put after
        // each value.
        for (std::int64_t k = 0; k < n * n; ++k) {
            out[2 * k] = V[static_cast<std::size_t>(k)];
            out[2 * k + 1] = 0.0;
        }
    }
}

// Solves the problem for a matrix that is not stored as symmetric, where eigenvalues can be
// complex. The matrix comes in by value because the reduction overwrites it.
void GeneralEigen(const InstructionView& p, std::vector<double> aRe, std::int64_t n, MATRIX* values, MATRIX* vectors) {
    const auto nn = static_cast<std::size_t>(n * n);
    // The real matrix is treated as a complex one with zero imaginary part, so conjugate pairs
    // need no special handling. qRe and qIm carry the transformation from the Hessenberg step to
    // the QR step.
    std::vector<double> aIm(nn, 0.0), qRe(nn), qIm(nn), vRe(nn), vIm(nn), wRe(static_cast<std::size_t>(n)), wIm(static_cast<std::size_t>(n));
    ComplexHessenbergReduce(aRe.data(), aIm.data(), static_cast<long>(n), qRe.data(), qIm.data());
    PollBreak();
    ComplexHessenbergQR(aRe.data(), aIm.data(), static_cast<long>(n), qRe.data(), qIm.data(), wRe.data(), wIm.data(),
                        vRe.data(), vIm.data());
    // Decreasing order of the key, the earlier index first among equal keys.
    const std::int64_t sort = p.OptionInteger(kEigSor);
    auto key = [&](std::size_t i) {
        if (sort == 2) return wRe[i];
        if (sort == 3) return wIm[i];
        // The squared modulus ranks like the modulus and saves the root: 3+4i has the key 25 and
        // precedes -4, which has 16.
        return wRe[i] * wRe[i] + wIm[i] * wIm[i];
    };
    std::vector<std::size_t> order;
    std::vector<bool> used(static_cast<std::size_t>(n), false);
    // Picks the largest unused key n times, so order ends up holding each index once. The found
    // flag lets the first unused index in without a comparison, which is needed because real and
    // imaginary parts can be negative.
    for (std::int64_t k = 0; k < n; ++k) {
        std::size_t best = 0;
        bool found = false;
        for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i)
            if (!used[i] && (!found || key(i) > key(best))) {
                best = i;
                found = true;
            }
        used[best] = true;
        order.push_back(best);
    }
    if (MATRIX* cva = p.GivenObject<MATRIX>(kEigCva)) {
        double* out = Dimensioned(cva, n, 1);
        for (std::int64_t k = 0; k < n; ++k) {
            out[2 * k] = wRe[order[static_cast<std::size_t>(k)]];
            out[2 * k + 1] = wIm[order[static_cast<std::size_t>(k)]];
        }
    }
    if (MATRIX* cve = p.GivenObject<MATRIX>(kEigCve)) {
        double* out = Dimensioned(cve, n, n);
        for (std::int64_t k = 0; k < n; ++k)
            for (std::int64_t j = 0; j < n; ++j) {
                // An eigenvector moves as a whole column, and k picks the source through order
                // just as for the values, so value k and column k stay a pair.
                const std::size_t from = order[static_cast<std::size_t>(k)] * static_cast<std::size_t>(n) + static_cast<std::size_t>(j);
                out[2 * (k * n + j)] = vRe[from];
                out[2 * (k * n + j) + 1] = vIm[from];
            }
    }
    // The sorted copies keep real and imaginary parts apart, as StoreResult expects them; a real
    // result array then receives just the real parts.
    std::vector<double> valuesRe(static_cast<std::size_t>(n)), valuesIm(valuesRe.size()), vectorsRe(nn), vectorsIm(nn);
    for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k) {
        const std::size_t from = order[k];
        valuesRe[k] = wRe[from];
        valuesIm[k] = wIm[from];
        for (std::size_t j = 0; j < static_cast<std::size_t>(n); ++j) {
            vectorsRe[k * static_cast<std::size_t>(n) + j] = vRe[from * static_cast<std::size_t>(n) + j];
            vectorsIm[k * static_cast<std::size_t>(n) + j] = vIm[from * static_cast<std::size_t>(n) + j];
        }
    }
    StoreResult(values, n, 1, valuesRe, valuesIm);
    StoreResult(vectors, n, n, vectorsRe, vectorsIm);
    // The shares of EXPLAIN are computed just on the symmetric path. The warning comes last, so
    // the other results are already stored.
    if (p.GivenObject<MATRIX>(kEigExp)) ReportWarning(Msg::DoesNotApplyToMatrix, "EXPLAIN option", "RECTANGULAR");
}

// Checks the input matrix and hands over to one of the two solvers.
void InstrEigen() {
    const InstructionView p;
    if (!p.ParameterGiven(1)) RaiseErrorHere(Msg::RequiresParameter, "EIGEN", "matrix");
    MATRIX* a = ArrayParameter(p, 1);
    std::int64_t n = 0;
    const double* data = SquareMatrix(a, n, "EIGEN");
    // The results: a packed array, or a vector dimensioned n x n, would hold fewer values
    // than are written.
    MATRIX* values = p.ArrayParameter(2, {kTypeVectorReal, kTypeRectReal, kTypeVectorComplex, kTypeRectComplex});
    MATRIX* vectors = p.ArrayParameter(3, {kTypeRectReal, kTypeRectComplex});
    // The storage shape decides, not the values: a matrix with symmetric contents held in a
    // rectangular array takes the general path and gets its ordering.
    if (a->shape == kShapeSymmetric) SymmetricEigen(p, data, n, values, vectors);
    else GeneralEigen(p, FullMatrix(a, data, n), n, values, vectors);
}

// An n x n output: the named array dimensioned, else temporary storage.
double* SquareOutput(const InstructionView& p, ObjectOption k, std::int64_t n) {
    return static_cast<double*>(AllocArrayStorage(p.GivenObject<MATRIX>(k), n, n, kTypeRectReal));
}

// Brings the pair to triangular form in steps: B is reduced by QR, the same rotation is applied to
// A, QzDecompose finishes the pair, and QzReorder may then regroup it. S, T, Q and Z are updated
// in place throughout, so the output arrays hold the final state without a copy at the end.
void InstrQz() {
    const InstructionView p;
    if (!p.ParameterGiven(1)) RaiseErrorHere(Msg::RequiresParameter, "QZ", "A matrix");
    MATRIX* a = ArrayParameter(p, 1);
    std::int64_t n = 0;
    const double* aData = SquareMatrix(a, n, "QZ");
    // A is copied before the outputs are dimensioned, so naming the same array as an output does
    // not destroy the input too early.
    const std::vector<double> A = FullMatrix(a, aData, n);
    const auto nn = static_cast<std::size_t>(n * n);
    double* Q = SquareOutput(p, kQzQ, n);
    double* Z = SquareOutput(p, kQzZ, n);
    double* S = SquareOutput(p, kQzLam, n);
    double* T = SquareOutput(p, kQzOme, n);
    std::vector<double> Q0(nn, 0.0);
    // Without a second matrix B is taken as the identity, which makes the generalized eigenvalues
    // the ordinary ones of A.
    if (MATRIX* b = ArrayParameter(p, 2)) {
        if (!b->IsDimensioned()) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, b->Name());
        const std::int64_t rows = b->shape == kShapeSymmetric ? b->rows : b->rows;
        if (b->elementType != kTypeReal || rows != n || (b->shape != kShapeSymmetric && b->columns != n))
            RaiseErrorHere(Msg::ArrayOfGiven, b->rows, b->columns, "QZ", "NxN matching A");
        const std::vector<double> B = FullMatrix(b, static_cast<const double*>(b->data), n);
        std::vector<double> work;
        // Writes the triangular factor straight into T and the orthogonal one into Q0, so that B =
        // Q0 T.
        DecomposeQR(B.data(), static_cast<long>(n), Q0.data(), T, work);
    } else {
        for (std::int64_t i = 0; i < n; ++i) Q0[static_cast<std::size_t>(i * n + i)] = 1.0;
        std::fill_n(T, nn, 0.0);
        for (std::int64_t i = 0; i < n; ++i) T[i * n + i] = 1.0;
    }
    // Q starts as Q0 so that A = Q S and B = Q T hold before the decomposition; starting from the
    // identity would leave the QR step out of the final Q.
    std::copy(Q0.begin(), Q0.end(), Q);
    // S = Q0' A.
    for (std::int64_t j = 0; j < n; ++j)
        for (std::int64_t i = 0; i < n; ++i) {
            double v = 0.0;
            // Running k down column i of Q0 gives the transpose without forming it, as both
            // matrices are stored by columns.
            for (std::int64_t k = 0; k < n; ++k) v += Q0[static_cast<std::size_t>(i * n + k)] * A[static_cast<std::size_t>(j * n + k)];
            S[j * n + i] = v;
        }
    // Eigenvalue i is kept as the ratio (ar + i ai) / beta. The parts stay separate because beta
    // can be zero, which stands for an infinite eigenvalue.
    std::vector<double> ar(static_cast<std::size_t>(n)), ai(static_cast<std::size_t>(n)), beta(static_cast<std::size_t>(n));
    const long ln = static_cast<long>(n);
    if (QzDecompose(S, T, Q, Z, ln, ar.data(), ai.data(), beta.data()) != 0) RaiseErrorHere(Msg::DecompositionFailedToConverge, "QZ");
    if (const std::int64_t block = p.OptionInteger(kQzBlo); block > 0) {
        // The cutoff stays at 1 when the CUTOFF expression cannot be evaluated or yields a missing
        // value.
        double cut = 1.0;
        if (p.OptionGiven(kQzCut)) {
            double v = MissingValue;
            if (EvaluateRealAtEntry(p.OptionCode(kQzCut), 1, &v) && IsValidValue(v)) cut = v;
        }
        std::vector<int> select(static_cast<std::size_t>(n), 0);
        for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
            // The tests compare the modulus with cut * beta instead of dividing. With ar = 3, ai =
            // 4 and beta = 10 the modulus 5 is below 1 * 10, as the ratio 0.5 is below 1. A zero
            // beta fails BELOW and passes ABOVE, as fits an infinite eigenvalue. This relies on
            // beta not being negative.
            const double modulus = std::sqrt(ar[i] * ar[i] + ai[i] * ai[i]);
            switch (block) {
                case 1: select[i] = modulus < cut * beta[i]; break;
                case 2: select[i] = modulus >= cut * beta[i]; break;
                case 3: select[i] = ai[i] == 0.0; break;
                default: select[i] = ai[i] != 0.0; break;
            }
        }
        long selected = 0;
        // The eigenvalue arrays are passed along with the four matrices, so the values stored
        // below follow the new order.
        if (QzReorder(select.data(), S, T, Q, Z, ln, ar.data(), ai.data(), beta.data(), &selected) != 0)
            RaiseErrorHere(Msg::DecompositionFailedToConverge, "QZ");
        // SIZE reports how many eigenvalues the leading block holds, and its variable is set just
        // when BLOCK was given.
        if (p.OptionGiven(kQzSiz)) {
            const char* name = p.OptionObjectName(kQzSiz);
            if (name && *name) SetScalarVariable(name, static_cast<std::int64_t>(selected));
        }
    }
    // The ratios are formed after any reordering so that they match the diagonals of LAMBDA and
    // OMEGA. An infinite eigenvalue is stored as missing in both parts.
    if (MATRIX* cva = p.GivenObject<MATRIX>(kQzCva)) {
        double* out = Dimensioned(cva, n, 1);
        for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
            out[2 * i] = beta[i] != 0.0 ? ar[i] / beta[i] : MissingValue;
            out[2 * i + 1] = beta[i] != 0.0 ? ai[i] / beta[i] : MissingValue;
        }
    }
    if (MATRIX* eva = p.GivenObject<MATRIX>(kQzEva)) {
        double* out = Dimensioned(eva, n, 1);
        // EVALUES takes the real part alone, so the two members of a conjugate pair show up as
        // equal values.
        for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) out[i] = beta[i] != 0.0 ? ar[i] / beta[i] : MissingValue;
    }
}

}  // namespace

std::span<const InstructionRecord> EigenInstructionRecords() {
    // Static storage keeps the records alive for the span that is returned.
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("EIGEN", kEigenOptions, "EIGEN(options) matrix eigenvalues eigenvectors", InstrEigen),
        MakeInstructionRecord("QZ", kQzOptions, "QZ(options) A B", InstrQz),
    };
    return kRecords;
}
