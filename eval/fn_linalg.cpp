#include "eval/fn_linalg.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/errors.h"
#include "eval/arrayops.h"
#include "eval/fn_support.h"
#include "eval/views.h"
#include "numeric/matops.h"

using builtin::RealArrayArg;
using builtin::RealElements;
using builtin::Result;

namespace {

using Block = std::vector<double>;

inline std::size_t At(std::int64_t i, std::int64_t j, std::int64_t rows) {
    return static_cast<std::size_t>(i + j * rows);
}

[[noreturn]] void Mismatch(const BuiltinRecord& self, std::int64_t r1, std::int64_t c1, std::int64_t r2,
                           std::int64_t c2) {
    RaiseErrorHere(602, OperatorName(self.opcode), static_cast<long>(r1), static_cast<long>(c1),
                   static_cast<long>(r2), static_cast<long>(c2));
}

void RequireSquare(const ValueDescriptor& a, const BuiltinRecord& self) {
    if (a.rows != a.columns)
        RaiseErrorHere(603, static_cast<long>(a.rows), static_cast<long>(a.columns), OperatorName(self.opcode), "NxN");
}

void ReturnArray(int n, std::int32_t shape, std::int64_t rows, std::int64_t columns, const Block& values) {
    Result(n);
    PlaceArrayResult(shape, rows, columns, values.data());
}

// A B of the column-major m x k A and k x n B.
Block Product(const Block& a, const Block& b, std::int64_t m, std::int64_t k, std::int64_t n) {
    Block c(static_cast<std::size_t>(m * n), 0.0);
    if (m > 0 && n > 0 && k > 0)
        MulMatMat(a.data(), b.data(), c.data(), static_cast<long>(m), static_cast<long>(k), static_cast<long>(n));
    return c;
}

// The operands of B'AB, the n x n A and n x m B, after the checks both functions share.
struct QuadForm {
    ValueDescriptor a, b;
};
QuadForm Sandwich(const BuiltinRecord& self) {
    QuadForm q{RealArrayArg(2, 0), RealArrayArg(2, 1)};
    RequireSquare(q.a, self);
    if (q.b.rows != q.a.rows) Mismatch(self, q.a.rows, q.a.columns, q.b.rows, q.b.columns);
    return q;
}

}  // namespace

void BuiltinKronecker(const BuiltinRecord&) {
    const ValueDescriptor a = RealArrayArg(2, 0), b = RealArrayArg(2, 1);
    const Block x = RealElements(a), y = RealElements(b);
    const std::int64_t p = a.rows, q = a.columns, r = b.rows, s = b.columns;
    Block k(static_cast<std::size_t>(p * r * q * s));
    for (std::int64_t j = 0; j < q; ++j)
        for (std::int64_t l = 0; l < s; ++l)
            for (std::int64_t i = 0; i < p; ++i)
                for (std::int64_t m = 0; m < r; ++m) k[At(i * r + m, j * s + l, p * r)] = x[At(i, j, p)] * y[At(m, l, r)];
    ReturnArray(2, kViewRectangular, p * r, q * s, k);
}

void BuiltinKroneckerIdentity(const BuiltinRecord& self) {
    const ValueDescriptor a = RealArrayArg(2, 0), b = RealArrayArg(2, 1);
    RequireSquare(a, self);
    const std::int64_t n = a.rows;
    if (n == 0 || b.rows % n != 0) Mismatch(self, a.rows, a.columns, b.rows, b.columns);
    const std::int64_t k = b.rows / n, c = b.columns;
    const Block x = RealElements(a), y = RealElements(b);
    Block out(static_cast<std::size_t>(b.rows * c), 0.0);
    for (std::int64_t i = 0; i < c; ++i)
        for (std::int64_t j = 0; j < n; ++j)
            for (std::int64_t m = 0; m < k; ++m) {
                double sum = 0;
                for (std::int64_t l = 0; l < n; ++l) sum += x[At(j, l, n)] * y[At(l * k + m, i, b.rows)];
                out[At(j * k + m, i, b.rows)] = sum;
            }
    ReturnArray(2, kViewRectangular, b.rows, c, out);
}

// A applied to the blocks B D_l, D_l the q blocks of s rows of D.
void BuiltinKroneckerMultiply(const BuiltinRecord& self) {
    const ValueDescriptor a = RealArrayArg(3, 0), b = RealArrayArg(3, 1), d = RealArrayArg(3, 2);
    const std::int64_t p = a.rows, q = a.columns, r = b.rows, s = b.columns, c = d.columns;
    if (d.rows != q * s) Mismatch(self, p * r, q * s, d.rows, d.columns);
    const Block x = RealElements(a), y = RealElements(b), z = RealElements(d);
    std::vector<Block> blocks;
    for (std::int64_t l = 0; l < q; ++l) {
        Block dl(static_cast<std::size_t>(s * c));
        for (std::int64_t col = 0; col < c; ++col)
            for (std::int64_t i = 0; i < s; ++i) dl[At(i, col, s)] = z[At(l * s + i, col, d.rows)];
        blocks.push_back(Product(y, dl, r, s, c));
    }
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
    Block out(static_cast<std::size_t>(m * m), 0.0);
    if (n > 0 && m > 0) FullAtSA(a.data(), b.data(), out.data(), static_cast<long>(n), static_cast<long>(m));
    ReturnArray(2, q.a.shape == kViewSymmetric ? kViewSymmetric : kViewRectangular, m, m, out);
}

void BuiltinMatrixQuadFormDiagonal(const BuiltinRecord& self) {
    QuadForm q = Sandwich(self);
    const std::int64_t n = q.a.rows, m = q.b.columns;
    const Block a = RealElements(q.a), b = RealElements(q.b);
    Block out(static_cast<std::size_t>(m), 0.0);
    if (n > 0 && m > 0) QuadFormDiagonal(a.data(), b.data(), out.data(), static_cast<long>(n), static_cast<long>(m));
    ReturnArray(2, kViewRectangular, m, 1, out);
}
