/*
 * Runs the factorizations of real matrices, and the inverses, determinants, null spaces and linear
 * solutions built on them. Each built-in checks the shape of its arguments, copies their elements
 * into a Block (full by columns, or the packed lower triangle), lets a numeric routine work on
 * that copy and returns a new array. Results of several parts go through ReturnArrayList, whose
 * order of pieces is what the caller sees. The built-ins based on singular values share
 * NumericalRank, so they agree on which values count as zero.
 */
#include "eval/fn_decomp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/linalg_small.h"
#include "core/matrix.h"
#include "core/messages_6xx.h"
#include "core/messages_15xx.h"
#include "core/missing.h"
#include "core/typeinfo.h"
#include "eval/arrayops.h"
#include "eval/evaluator.h"
#include "eval/fn_matrix.h"
#include "eval/fn_support.h"
#include "eval/views.h"
#include "numeric/cholesky.h"
#include "numeric/eigen.h"
#include "numeric/lu.h"
#include "numeric/machine.h"
#include "numeric/matops.h"
#include "numeric/qrsvd.h"

using builtin::Arg;
using builtin::PackedLower;
using builtin::RealArrayArg;
using builtin::RealElements;
using builtin::RaiseMismatch;
using builtin::RequireSquare;
using builtin::RequireSymmetric;
using builtin::Result;
using builtin::ReturnArray;

namespace {

// BuiltinDecomp compares this with the next instruction, so it must stay equal to the opcode of
// the inverse.
constexpr std::int32_t kOpcodeInverse = 178;

using Block = std::vector<double>;

// A negative count becomes 0 instead of wrapping round to a huge unsigned size.
inline std::size_t Size(std::int64_t n) {
    return static_cast<std::size_t>(std::max<std::int64_t>(n, 0));
}

// rows and columns describe a, not the result, which is columns x rows.
Block Transposed(const Block& a, std::int64_t rows, std::int64_t columns) {
    Block t(a.size());
    if (!a.empty()) TransposeCopy(a.data(), t.data(), rows, columns);
    return t;
}

// True for an empty block.
bool AllValid(const Block& a) {
    return std::all_of(a.begin(), a.end(), [](double x) { return IsValidValue(x); });
}

// Only points at the block, which must therefore live until ReturnArrayList has copied it.
struct Piece {
    std::int64_t rows, columns;
    const Block* values;
};

// The call of n arguments leaves a VECTOR[RECTANGULAR[REAL]] of the pieces.
void ReturnArrayList(int n, std::initializer_list<Piece> pieces) {
    MATRIX* list = NewTempArray(kTypeVectorRectReal);
    DimensionArray(list, static_cast<std::int64_t>(pieces.size()), 1);
    MATRIX** elements = static_cast<MATRIX**>(list->data);
    std::size_t k = 0;
    for (const Piece& p : pieces) {
        void* data = DimensionArray(elements[k++], p.rows, p.columns);
        // The length comes from the block, so the block must hold exactly rows * columns values or
        // the copy would run past the array.
        if (data && !p.values->empty()) std::memcpy(data, p.values->data(), p.values->size() * sizeof(double));
    }
    ValueStackEntry& e = Result(n);
    e.SetPointer(list);
    e.type = kTypeVectorRectReal;
    e.second = 0;
}

// The singular value decomposition of the m x n block (m >= n): U m x n, s, V n x n.
struct Svd {
    Block u, s, v;
};
// Takes its block by value because DecomposeSVD overwrites it with U, which is then moved into the
// result. A caller that no longer needs its block can move it in and save a copy.
Svd Decompose(Block a, std::int64_t m, std::int64_t n) {
    Svd d;
    d.s.assign(Size(n), 0.0);
    d.v.assign(Size(n * n), 0.0);
    Block work(Size(std::max(m, n)) + 1);
    DecomposeSVD(a.data(), static_cast<long>(m), static_cast<long>(n), d.s.data(), d.v.data(), work.data());
    d.u = std::move(a);
    return d;
}

// The singular values above the rank threshold: the largest one times the tolerance.
std::int64_t NumericalRank(const Block& s) {
    // Relies on the values being in decreasing order: s[0] sets the scale and the scan runs from
    // the end. For {4, 1, 0} the threshold is 4 * MachineEpsilon, the 0 is dropped and the rank is
    // 2. If all values are zero the threshold is zero too, and the strict comparison gives rank 0.
    // The negated test also drops a NaN.
    if (s.empty()) return 0;
    const double threshold = std::fabs(s[0]) * MachineEpsilon;
    std::int64_t r = static_cast<std::int64_t>(s.size());
    while (r > 0 && !(std::fabs(s[Size(r - 1)]) > threshold)) --r;
    return r;
}

}  // namespace

void BuiltinInverse(const BuiltinRecord& self) {
    const ValueDescriptor a = RealArrayArg(1, 0);
    RequireSquare(a, self);
    // A square vector can only be 1 x 1, and its inverse is returned as a rectangular array. Other
    // shapes are kept.
    const std::int32_t shape = a.shape == kViewVector ? kViewRectangular : a.shape;
    Block inverse = InverseOfView(a);
    ReturnArray(1, shape, a.rows, a.rows, inverse);
}

void BuiltinDecomp(const BuiltinRecord& self) {
    const ValueDescriptor s = RealArrayArg(1, 0);
    RequireSymmetric(s, self);
    // When the next instruction inverts the result, the factor is inverted here in packed form.
    // The code pointer then has to step over that instruction, or the inverse would be inverted
    // back.
    const bool invert = PeekOpcode() == kOpcodeInverse;
    if (invert) ++CodePointer();
    const std::int64_t n = s.rows;
    Block packed = PackedLower(s);
    FactorInvertPacked(packed.data(), static_cast<long>(n), invert ? kCholInvertFactor : kCholFactor, nullptr, nullptr);
    Block full(Size(n * n));
    if (n > 0) UnpackLowerTriangle(packed.data(), full.data(), static_cast<long>(n));
    ReturnArray(1, kViewRectangular, n, n, full);
}

// A symmetric matrix that is positive definite has its determinant from the Cholesky
// factor; every other square matrix, an indefinite symmetric one included, from
// Gauss-Jordan elimination.
void BuiltinDeterminant(const BuiltinRecord& self) {
    const ValueDescriptor a = RealArrayArg(1, 0);
    RequireSquare(a, self);
    const long n = static_cast<long>(a.rows);
    Block full = RealElements(a);
    // Tested before either method runs, so a missing element gives a missing determinant and never
    // reaches the elimination.
    if (!AllValid(full)) return builtin::ReturnReal(1, MissingValue);
    if (a.shape == kViewSymmetric) {
        Block packed = PackedLower(a);
        double logDet = 0;
        // A return value of n means that every pivot was accepted. Otherwise control falls through
        // to the elimination, which still has its input intact because the factorization worked on
        // the separate packed copy.
        if (FactorInvertPacked(packed.data(), n, kCholFactor, &logDet, nullptr) == n)
            return builtin::ReturnReal(1, std::exp(logDet));
    }
    double determinant = 0;
    InvertGaussJordan(full.data(), n, nullptr, nullptr, &determinant);
    builtin::ReturnReal(1, determinant);
}

void BuiltinLogDetXX(const BuiltinRecord& self) {
    const ValueDescriptor s = RealArrayArg(1, 0);
    RequireSymmetric(s, self);
    const long n = static_cast<long>(s.rows);
    Block packed = PackedLower(s);
    double logDet = MissingValue;
    // There is no second method here, unlike in BuiltinDeterminant: a matrix that is not positive
    // definite gives a missing value. The reset discards whatever a failed factorization left in
    // logDet.
    if (!AllValid(packed) || FactorInvertPacked(packed.data(), n, kCholFactor, &logDet, nullptr) != n)
        logDet = MissingValue;
    builtin::ReturnReal(1, logDet);
}

// Computes L L' from the lower triangle of the argument; elements above the diagonal are never
// read.
void BuiltinLowerOuter(const BuiltinRecord& self) {
    const ValueDescriptor l = RealArrayArg(1, 0);
    RequireSquare(l, self);
    const std::int64_t n = l.rows;
    Block full(Size(n * n));
    for (std::int64_t i = 0; i < n; ++i)
        for (std::int64_t j = 0; j <= i; ++j) {
            double sum = 0;
            // The sum stops at j, the smaller index, because row j of L is zero beyond its
            // diagonal. For L with rows (2, 0) and (1, 3), the products are 4, 2 and 1 + 9 = 10,
            // giving rows (4, 2) and (2, 10).
            for (std::int64_t k = 0; k <= j; ++k) sum += *ViewElement(l, i, k) * *ViewElement(l, j, k);
            full[Size(i + j * n)] = full[Size(j + i * n)] = sum;
        }
    ReturnArray(1, kViewSymmetric, n, n, full);
}

void BuiltinLowerInverse(const BuiltinRecord& self) {
    const ValueDescriptor l = RealArrayArg(1, 0);
    RequireSquare(l, self);
    const std::int64_t n = l.rows;
    // Only the lower triangle takes part. The inverse of a lower triangular matrix is again lower
    // triangular, which is why the result can have the packed lower shape.
    Block packed = PackedLower(l);
    if (n > 0) InvertPackedLower(packed.data(), static_cast<long>(n));
    Block full(Size(n * n));
    if (n > 0) UnpackLowerTriangle(packed.data(), full.data(), static_cast<long>(n));
    ReturnArray(1, kViewPackedLower, n, n, full);
}

// A tall A (m >= n) is decomposed itself; a wide one through A' = V diag(s) U'.
void BuiltinSvDecomp(const BuiltinRecord&) {
    const ValueDescriptor a = RealArrayArg(1, 0);
    const std::int64_t m = a.rows, n = a.columns, k = std::min(m, n);
    Block values = RealElements(a);
    if (m >= n) {
        Svd d = Decompose(std::move(values), m, n);
        return ReturnArrayList(1, {{m, k, &d.u}, {k, 1, &d.s}, {n, k, &d.v}});
    }
    // The roles of the two sets of vectors swap. A 2 x 5 matrix is decomposed as 5 x 2, so d.v (2
    // x 2) holds the left vectors of A and d.u (5 x 2) the right ones.
    Svd d = Decompose(Transposed(values, m, n), n, m);
    ReturnArrayList(1, {{m, k, &d.v}, {k, 1, &d.s}, {n, k, &d.u}});
}

void BuiltinGeneralisedInverse(const BuiltinRecord&) {
    const ValueDescriptor a = RealArrayArg(1, 0);
    const std::int64_t m = a.rows, n = a.columns;
    const bool tall = m >= n;
    const std::int64_t p = tall ? m : n, q = tall ? n : m;  // the decomposed block is p x q
    Block values = RealElements(a);
    Svd d = Decompose(tall ? std::move(values) : Transposed(values, m, n), p, q);
    // B = U diag(s) V' has B+ = V diag(1/s) U' (q x p); A+ is B+ or its transpose.
    const std::int64_t r = NumericalRank(d.s);
    for (std::int64_t j = 0; j < q; ++j) {
        // Directions beyond the rank get weight 0. Dividing by their tiny singular values would
        // fill the result with magnified rounding error.
        const double w = j < r ? 1.0 / d.s[Size(j)] : 0.0;
        for (std::int64_t i = 0; i < q; ++i) d.v[Size(i + j * q)] *= w;
    }
    Block inverse(Size(q * p));
    if (p > 0 && q > 0)
        MulMatMatTrans(d.v.data(), d.u.data(), inverse.data(), static_cast<long>(q), static_cast<long>(q),
                       static_cast<long>(p));
    // For a wide A the block was A', whose inverse is the transpose of the wanted one. It is q x p
    // = m x n here and becomes n x m.
    if (!tall) inverse = Transposed(inverse, q, p);
    ReturnArray(1, kViewRectangular, n, m, inverse);
}

// The complement of the row space of the wide block (A, or A' when A is tall): the right
// singular vectors beyond the rank.
void BuiltinNullSpace(const BuiltinRecord&) {
    const ValueDescriptor a = RealArrayArg(1, 0);
    const std::int64_t m = a.rows, n = a.columns;
    const std::int64_t p = std::min(m, n), q = std::max(m, n);
    Block values = RealElements(a);
    Block b = m > n ? Transposed(values, m, n) : std::move(values);
    b.resize(Size(q * q), 0.0);  // DecomposeSVD pads a wide block to q x q
    Block s(Size(q), 0.0), v(Size(q * q), 0.0), work(Size(q) + 1);
    if (q > 0) DecomposeSVD(b.data(), static_cast<long>(p), static_cast<long>(q), s.data(), v.data(), work.data());
    // A block of p rows has at most p nonzero singular values, so the entries that come from the
    // padding are cut off before the rank is taken.
    s.resize(Size(p));
    const std::int64_t r = NumericalRank(s);
    // Each column of v has q values, so skipping r * q of them leaves columns r to q - 1. A 2 x 3
    // matrix of rank 2 starts at 6 and gives a 3 x 1 basis; a square matrix of full rank gives q x
    // 0.
    Block basis(v.begin() + static_cast<std::ptrdiff_t>(r * q), v.end());
    ReturnArray(1, kViewRectangular, q, q - r, basis);
}

void BuiltinPsdFactor(const BuiltinRecord& self) {
    const ValueDescriptor s = RealArrayArg(2, 0);
    RequireSymmetric(s, self);
    MATRIX* orderArray = Arg(2, 1).Pointer<MATRIX>();
    std::int64_t rows = 0, columns = 0;
    const void* orderData = MATRIX::DataAndSize(orderArray, &rows, &columns);
    const std::int64_t n = s.rows;
    const std::int64_t count = MATRIX::ElementCount(orderArray);
    // The length has to be checked before the loop below, which reads n elements straight from the
    // array's data.
    if (count != n)
        RaiseMismatch(self, rows, columns, n, 1);
    std::vector<long> order(Size(n));
    for (std::int64_t i = 0; i < n; ++i) {
        // The order may be an INTEGER or a REAL array. Reals are cut toward zero, so 2.9 selects
        // 2.
        const double x = orderArray->elementType == kTypeInteger
                             ? static_cast<double>(static_cast<const std::int64_t*>(orderData)[i])
                             : static_cast<const double*>(orderData)[i];
        order[Size(i)] = static_cast<long>(x);
    }
    Block packed = PackedLower(s), out(Size(n * n), 0.0);
    if (FactorPackedInOrder(packed.data(), static_cast<long>(n), out.data(), order.data()) < 0)
    {
        // Name the first entry that is out of range or repeated.
        std::vector<bool> seen(Size(n) + 1, false);
        long bad = 0;
        for (long o : order) {
            // The range test comes first, so that seen is indexed only from 1 to n. For n = 3, the
            // order 1, 3, 3 reports the second 3, and 1, 5, 2 reports 5.
            if (o < 1 || o > n || seen[static_cast<std::size_t>(o)]) {
                bad = o;
                break;
            }
            seen[static_cast<std::size_t>(o)] = true;
        }
        RaiseErrorHere(Msg::IntegerValueNotAllowed, "order", bad, "a permutation of 1 to N");
    }
    ReturnArray(2, kViewRectangular, n, n, out);
}

void BuiltinPsdDiag(const BuiltinRecord& self) {
    const ValueDescriptor s = RealArrayArg(2, 0), r = RealArrayArg(2, 1);
    RequireSymmetric(s, self);
    const std::int64_t n = s.rows;
    Block packed = PackedLower(s), reference, t(Size(n * n), 0.0);
    // The second argument serves as a reference only if it is n x n. With any other size the
    // routine gets a null pointer and no error is raised.
    if (r.rows == n && r.columns == n) reference = PackedLower(r);
    InvertPackedSemidefinite(packed.data(), static_cast<long>(n), t.data(),
                             reference.empty() ? nullptr : reference.data(), nullptr);
    ReturnArray(2, kViewRectangular, n, n, t);
}

void BuiltinBqFactor(const BuiltinRecord& self) {
    const ValueDescriptor s = RealArrayArg(2, 0), a = RealArrayArg(2, 1);
    RequireSquare(a, self);
    // Both matrices must have the same size, because the routine receives a single n for the two
    // of them.
    if (s.rows != a.rows || s.columns != a.columns)
        RaiseMismatch(self, s.rows, s.columns, a.rows, a.columns);
    const std::int64_t n = a.rows;
    Block packed = PackedLower(s), dense = RealElements(a), out(Size(n * n), 0.0);
    if (LongRunFactor(packed.data(), dense.data(), out.data(), static_cast<long>(n)) != 0)
        RaiseErrorHere(Msg::SystemOfSingular, OperatorName(self.opcode));
    ReturnArray(2, kViewRectangular, n, n, out);
}

void BuiltinGramSchmidt(const BuiltinRecord&) {
    const ValueDescriptor a = RealArrayArg(1, 0);
    Block values = RealElements(a);
    // The columns are worked on in place in the copy, so the result keeps the size of the
    // argument. An empty array skips the routine and is returned empty.
    if (!values.empty())
        GramSchmidtColumns(values.data(), static_cast<long>(a.rows), static_cast<long>(a.columns), nullptr);
    ReturnArray(1, kViewRectangular, a.rows, a.columns, values);
}

void BuiltinQrDecomp(const BuiltinRecord& self) {
    const ValueDescriptor a = RealArrayArg(1, 0);
    RequireSquare(a, self);
    const std::int64_t n = a.rows;
    Block values = RealElements(a), q(Size(n * n)), r(Size(n * n)), work;
    if (n > 0) DecomposeQR(values.data(), static_cast<long>(n), q.data(), r.data(), work);
    // Q comes first in the list and R second, both n x n, as only square matrices are accepted.
    ReturnArrayList(1, {{n, n, &q}, {n, n, &r}});
}

// The eigenvalues (decreasing) and eigenvectors of the symmetric matrix held in the lower
// triangle of the argument.
void BuiltinEigDecomp(const BuiltinRecord& self) {
    const ValueDescriptor s = RealArrayArg(1, 0);
    RequireSquare(s, self);
    const std::int64_t n = s.rows;
    Block packed = PackedLower(s), vectors(Size(n * n)), values(Size(n)), work(Size(n) + 1);
    if (n > 0) {
        // The two calls form one computation: the reduction to tridiagonal form leaves its results
        // in vectors, values and work, and the QL iteration starts from them. The buffers must not
        // be changed or reused in between.
        TridiagonalizeSymmetric(packed.data(), static_cast<long>(n), vectors.data(), values.data(), work.data());
        EigenTridiagonalQL(static_cast<long>(n), vectors.data(), values.data(), work.data());
    }
    ReturnArrayList(1, {{n, 1, &values}, {n, n, &vectors}});
}

// A singular A has no solution to give: error 620.
void BuiltinSolve(const BuiltinRecord& self) {
    const ValueDescriptor a = RealArrayArg(2, 0), b = RealArrayArg(2, 1);
    RequireSquare(a, self);
    const std::int64_t n = a.rows;
    // b may be a row or a column, but needs n elements in a single line. For n = 4, both 1 x 4 and
    // 4 x 1 pass, while 2 x 2 has the right count and is still refused.
    if (b.rows * b.columns != n || std::min(b.rows, b.columns) > 1)
        RaiseMismatch(self, b.rows, b.columns, n, 1);
    Block factors = RealElements(a), x = RealElements(b), scales(Size(n) + 1);
    std::vector<long> pivots(Size(n) + 1);
    if (n > 0) {
        // SolveLU needs the factors, pivots and scales that DecomposeLU fills, and the
        // short-circuit keeps it from running after a failed factorization. x holds b on entry and
        // the solution afterwards.
        if (!DecomposeLU(factors.data(), static_cast<long>(n), pivots.data(), scales.data(), nullptr) ||
            !SolveLU(factors.data(), x.data(), static_cast<long>(n), pivots.data(), scales.data(), 0))
            RaiseErrorHere(Msg::SystemOfSingular, OperatorName(self.opcode));
    }
    // The solution is a column vector even when b was given as a row.
    ReturnArray(2, kViewVector, n, 1, x);
}
