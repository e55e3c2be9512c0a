/*
 * Evaluates the matrix built-ins: Kronecker products, quadratic forms, pivot sweeps, replacement
 * of missing elements, and reading or writing elements through an index table. Each call takes its
 * operands from the argument entries and checks their dimensions first. The numeric work then runs
 * on column-major copies in plain vectors, so the operands stay untouched, and the result replaces
 * the arguments. The poke function is the exception: it writes straight into its first argument's
 * storage and leaves that array as the result. Some functions serve several operators and choose
 * the variant by the record's opcode.
 */
#include "eval/fn_linalg.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/errors.h"
#include "core/linalg_small.h"
#include "core/matrix.h"
#include "core/messages_6xx.h"
#include "core/messages_15xx.h"
#include "core/missing.h"
#include "eval/arrayops.h"
#include "eval/fn_matrix.h"
#include "eval/fn_support.h"
#include "eval/views.h"
#include "numeric/matops.h"

using builtin::Arg;
using builtin::RealArrayArg;
using builtin::RealElements;
using builtin::RaiseMismatch;
using builtin::RequireSquare;
using builtin::Result;
using builtin::ReturnArray;

namespace {

using Block = std::vector<double>;

// Zero-based position in column-major storage, where rows is the full row count of the block being
// indexed. Row 1, column 2 of a block with 3 rows is at 1 + 2 * 3 = 7.
inline std::size_t At(std::int64_t i, std::int64_t j, std::int64_t rows) {
    return static_cast<std::size_t>(i + j * rows);
}

// A B of the column-major m x k A and k x n B.
Block Product(const Block& a, const Block& b, std::int64_t m, std::int64_t k, std::int64_t n) {
    // Starting from zeros makes an empty inner dimension right without calling the kernel: with k
    // = 0 the product is an m x n block of zeros.
    Block c(static_cast<std::size_t>(m * n), 0.0);
    if (m > 0 && n > 0 && k > 0)
        MulMatMat(a.data(), b.data(), c.data(), static_cast<long>(m), static_cast<long>(k), static_cast<long>(n));
    return c;
}

// The operands of B'AB, the n x n A and n x m B, after the checks both functions share.
struct QuadForm {
    ValueDescriptor a, b;
};
// Fetches both operands of a two-argument call and raises unless A is square and B has as many
// rows as A. Callers can then take n from A and m from B's columns without further checks.
QuadForm Sandwich(const BuiltinRecord& self) {
    QuadForm q{RealArrayArg(2, 0), RealArrayArg(2, 1)};
    RequireSquare(q.a, self);
    if (q.b.rows != q.a.rows) RaiseMismatch(self, q.a.rows, q.a.columns, q.b.rows, q.b.columns);
    return q;
}

// These opcodes pick the variant inside the shared functions. Any other opcode reaching the sweep
// function means a list of pivots, and any other reaching the patch function means the
// two-argument form.
constexpr std::int32_t kOpcodeSweep = 370, kOpcodeSweepTop = 371, kOpcodePatchZero = 375;

// The elements of an INTEGER (or REAL) array argument in storage order.
std::vector<std::int64_t> IntegerElements(int n, int k, std::int64_t* rows, std::int64_t* columns) {
    MATRIX* array = Arg(n, k).Pointer<MATRIX>();
    const void* data = MATRIX::DataAndSize(array, rows, columns);
    const std::int64_t count = MATRIX::ElementCount(array);
    std::vector<std::int64_t> values(static_cast<std::size_t>(count));
    // Elements of an array that is not INTEGER are read as doubles and truncated toward zero, so
    // 2.9 becomes 2. The argument must therefore be one of these two types.
    for (std::int64_t i = 0; i < count; ++i)
        values[static_cast<std::size_t>(i)] = array->elementType == kTypeInteger
                                                  ? static_cast<const std::int64_t*>(data)[i]
                                                  : static_cast<std::int64_t>(static_cast<const double*>(data)[i]);
    return values;
}

// Pivots are 1-based here; the caller subtracts 1 only when it sweeps. With n = 0 no pivot passes.
void CheckPivot(std::int64_t k, std::int64_t n) {
    if (k < 1 || k > n) RaiseErrorHere(Msg::OutsideBounds, "pivot", static_cast<long>(k), 1L, static_cast<long>(n));
}

// The index table of %MATPEEK and %MATPOKE: two rows, (row, column) pairs, 1-based.
std::vector<std::int64_t> IndexTable(int n, const BuiltinRecord& self) {
    std::int64_t rows = 0, columns = 0;
    std::vector<std::int64_t> table = IntegerElements(n, 1, &rows, &columns);
    // Two rows are what make the flat vector usable as pairs: in column-major order entries 2k and
    // 2k + 1 are the row and column of pair k.
    if (rows != 2)
        RaiseErrorHere(Msg::ArrayOfGiven, static_cast<long>(rows), static_cast<long>(columns), OperatorName(self.opcode), "2xN");
    return table;
}

}  // namespace

void BuiltinKronecker(const BuiltinRecord&) {
    const ValueDescriptor a = RealArrayArg(2, 0), b = RealArrayArg(2, 1);
    const Block x = RealElements(a), y = RealElements(b);
    const std::int64_t p = a.rows, q = a.columns, r = b.rows, s = b.columns;
    // Element (i, j) of A scales a whole r x s copy of B placed at row i * r, column j * s. With A
    // 2 x 2 and B 3 x 2, result element (4, 3), counted from 0, has i = 1, m = 1, j = 1, l = 1, so
    // it is A(1,1) * B(1,1). The loop order fills the result in storage order.
    Block k(static_cast<std::size_t>(p * r * q * s));
    for (std::int64_t j = 0; j < q; ++j)
        for (std::int64_t l = 0; l < s; ++l)
            for (std::int64_t i = 0; i < p; ++i)
                for (std::int64_t m = 0; m < r; ++m) k[At(i * r + m, j * s + l, p * r)] = x[At(i, j, p)] * y[At(m, l, r)];
    ReturnArray(2, kViewRectangular, p * r, q * s, k);
}

// Multiplies the Kronecker product of A and a k x k identity by B without forming that product; k
// is not an argument but follows from B's rows divided by A's order.
void BuiltinKroneckerIdentity(const BuiltinRecord& self) {
    const ValueDescriptor a = RealArrayArg(2, 0), b = RealArrayArg(2, 1);
    RequireSquare(a, self);
    const std::int64_t n = a.rows;
    // The test for n = 0 must come first, since the remainder would otherwise divide by zero.
    if (n == 0 || b.rows % n != 0) RaiseMismatch(self, a.rows, a.columns, b.rows, b.columns);
    const std::int64_t k = b.rows / n, c = b.columns;
    const Block x = RealElements(a), y = RealElements(b);
    Block out(static_cast<std::size_t>(b.rows * c), 0.0);
    for (std::int64_t i = 0; i < c; ++i)
        for (std::int64_t j = 0; j < n; ++j)
            for (std::int64_t m = 0; m < k; ++m) {
                double sum = 0;
                // The identity factor keeps the offset m within a block fixed, so only elements k
                // apart are combined. With n = 2 and k = 3, result row 4 (j = 1, m = 1) is A(1,0)
                // * B(1) + A(1,1) * B(4).
                for (std::int64_t l = 0; l < n; ++l) sum += x[At(j, l, n)] * y[At(l * k + m, i, b.rows)];
                out[At(j * k + m, i, b.rows)] = sum;
            }
    ReturnArray(2, kViewRectangular, b.rows, c, out);
}

// A applied to the blocks B D_l, D_l the q blocks of s rows of D.
void BuiltinKroneckerMultiply(const BuiltinRecord& self) {
    const ValueDescriptor a = RealArrayArg(3, 0), b = RealArrayArg(3, 1), d = RealArrayArg(3, 2);
    const std::int64_t p = a.rows, q = a.columns, r = b.rows, s = b.columns, c = d.columns;
    // D must conform to the full Kronecker product, p * r by q * s, although that matrix is never
    // built.
    if (d.rows != q * s) RaiseMismatch(self, p * r, q * s, d.rows, d.columns);
    const Block x = RealElements(a), y = RealElements(b), z = RealElements(d);
    std::vector<Block> blocks;
    for (std::int64_t l = 0; l < q; ++l) {
        Block dl(static_cast<std::size_t>(s * c));
        for (std::int64_t col = 0; col < c; ++col)
            for (std::int64_t i = 0; i < s; ++i) dl[At(i, col, s)] = z[At(l * s + i, col, d.rows)];
        blocks.push_back(Product(y, dl, r, s, c));
    }
    // Result block j is the sum over l of A(j, l) times the r x c block l computed above. The B
    // products are formed once for each l and reused for all p block rows.
    Block out(static_cast<std::size_t>(p * r * c), 0.0);
    for (std::int64_t col = 0; col < c; ++col)
        for (std::int64_t j = 0; j < p; ++j)
            for (std::int64_t k = 0; k < r; ++k) {
                double sum = 0;
                for (std::int64_t l = 0; l < q; ++l) sum += x[At(j, l, p)] * blocks[static_cast<std::size_t>(l)][At(k, col, r)];
                out[At(j * r + k, col, p * r)] = sum;
            }
    ReturnArray(3, kViewRectangular, p * r, c, out);
}

// Symmetric when A is.
void BuiltinMatrixQuadForm(const BuiltinRecord& self) {
    QuadForm q = Sandwich(self);
    const std::int64_t n = q.a.rows, m = q.b.columns;
    const Block a = RealElements(q.a), b = RealElements(q.b);
    // When A and B have no rows but B has columns, the kernel is skipped and the result is an m x
    // m array of zeros.
    Block out(static_cast<std::size_t>(m * m), 0.0);
    if (n > 0 && m > 0) FullAtSA(a.data(), b.data(), out.data(), static_cast<long>(n), static_cast<long>(m));
    ReturnArray(2, q.a.shape == kViewSymmetric ? kViewSymmetric : kViewRectangular, m, m, out);
}

// Gives only the diagonal of B'AB, as an m x 1 array, so no m x m block is allocated here.
void BuiltinMatrixQuadFormDiagonal(const BuiltinRecord& self) {
    QuadForm q = Sandwich(self);
    const std::int64_t n = q.a.rows, m = q.b.columns;
    const Block a = RealElements(q.a), b = RealElements(q.b);
    Block out(static_cast<std::size_t>(m), 0.0);
    if (n > 0 && m > 0) QuadFormDiagonal(a.data(), b.data(), out.data(), static_cast<long>(n), static_cast<long>(m));
    ReturnArray(2, kViewRectangular, m, 1, out);
}

void BuiltinSweep(const BuiltinRecord& self) {
    const ValueDescriptor a = RealArrayArg(2, 0);
    if (a.shape != kViewRectangular) RaiseErrorHere(Msg::NeedsArray, "%SWEEP", "RECTANGULAR");
    if (a.rows != a.columns)
        RaiseErrorHere(Msg::ArrayOfGiven, static_cast<long>(a.rows), static_cast<long>(a.columns), "%SWEEP", "NxN");
    const std::int64_t n = a.rows;
    std::vector<std::int64_t> pivots;
    if (self.opcode == kOpcodeSweep || self.opcode == kOpcodeSweepTop) {
        const std::int64_t k = builtin::IntArg(2, 1);
        CheckPivot(k, n);
        // One opcode sweeps pivot k alone, the other sweeps 1 through k: k = 3 gives pivots 1, 2,
        // 3. Checking k covers the smaller ones too.
        if (self.opcode == kOpcodeSweep) pivots.push_back(k);
        else for (std::int64_t p = 1; p <= k; ++p) pivots.push_back(p);
    } else {
        std::int64_t rows = 0, columns = 0;
        pivots = IntegerElements(2, 1, &rows, &columns);
        // The whole list is checked before any sweep, because the pivots index the n x n block
        // directly.
        for (std::int64_t k : pivots) CheckPivot(k, n);
    }
    Block values = RealElements(a);
    // Pivots are applied in list order to the same copy, each sweep working on the outcome of the
    // one before. A pivot listed twice is swept twice.
    for (std::int64_t k : pivots) SweepPivot(values.data(), n, k - 1);
    ReturnArray(2, kViewRectangular, n, n, values);
}

void BuiltinPatch(const BuiltinRecord& self) {
    const bool zero = self.opcode == kOpcodePatchZero;
    // The zero variant has one argument and the other has two; this count must match the call, as
    // it both locates A and places the result.
    const int n = zero ? 1 : 2;
    const ValueDescriptor a = RealArrayArg(n, 0);
    Block values = RealElements(a), patch;
    if (!zero) {
        const ValueDescriptor b = RealArrayArg(2, 1);
        const bool sameDims = a.rows == b.rows && a.columns == b.columns;
        // A row and a column of equal length may be paired because both store their elements in
        // the same sequence, so index k means the same position in each. The result keeps A's
        // dimensions.
        const bool vectorPair = (a.columns == 1 && b.rows == 1 && a.rows == b.columns) ||
                                (a.rows == 1 && b.columns == 1 && a.columns == b.rows);
        if (!sameDims && !vectorPair) RaiseMismatch(self, a.rows, a.columns, b.rows, b.columns);
        patch = RealElements(b);
    }
    for (std::size_t k = 0; k < values.size(); ++k)
        if (!IsValidValue(values[k])) values[k] = zero ? 0.0 : patch[k];
    ReturnArray(n, kViewRectangular, a.rows, a.columns, values);
}

void BuiltinMatPeek(const BuiltinRecord& self) {
    const ValueDescriptor a = RealArrayArg(2, 0);
    const std::vector<std::int64_t> table = IndexTable(2, self);
    Block values(table.size() / 2);
    // A table stored as 1, 1, 2, 1, 3, 2 reads elements (1,1), (2,1) and (3,2) into a vector of 3.
    // An index for which the checked lookup gives no element raises an error.
    for (std::size_t k = 0; k < values.size(); ++k) {
        const void* e = ViewElementChecked(a, table[2 * k] - 1, table[2 * k + 1] - 1);
        if (!e) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
        values[k] = *static_cast<const double*>(e);
    }
    ReturnArray(2, kViewVector, static_cast<std::int64_t>(values.size()), 1, values);
}

// Every index is checked before the first element is stored, so that a failing call
// leaves A as it was.
void BuiltinMatPoke(const BuiltinRecord& self) {
    const ValueDescriptor a = RealArrayArg(3, 0), xv = RealArrayArg(3, 2);
    const std::vector<std::int64_t> table = IndexTable(3, self);
    const std::size_t m = table.size() / 2;
    // The values must form a single row or column, one for each index pair; a 2 x 2 array is
    // refused even for four pairs.
    if (static_cast<std::size_t>(xv.rows * xv.columns) != m || std::min(xv.rows, xv.columns) > 1)
        RaiseErrorHere(Msg::ArrayOfGiven, static_cast<long>(xv.rows), static_cast<long>(m), OperatorName(self.opcode),
                       "index,x same size");
    // The values are copied before any store, so they are read unchanged even if they share
    // storage with A.
    const Block x = RealElements(xv);
    std::vector<double*> targets(m);
    for (std::size_t k = 0; k < m; ++k) {
        targets[k] = static_cast<double*>(ViewElementChecked(a, table[2 * k] - 1, table[2 * k + 1] - 1));
        if (!targets[k]) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    }
    // Stores run in table order, so when a position is listed twice the later value stays.
    for (std::size_t k = 0; k < m; ++k) *targets[k] = x[k];
    Result(3);  // A itself, changed, is the result
}
