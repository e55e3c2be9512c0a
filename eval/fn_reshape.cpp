#include "eval/fn_reshape.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_6xx.h"
#include "core/messages_12xx.h"
#include "core/messages_15xx.h"
#include "core/missing.h"
#include "eval/fn_support.h"
#include "eval/opcodes.h"

using namespace builtin;

namespace {

void RequireLine(const BuiltinRecord& self, const ValueDescriptor& v) {
    if (!IsLine(v))
        RaiseErrorHere(Msg::ArrayOfGiven, static_cast<long>(v.rows), static_cast<long>(v.columns), self.name, "Nx1 or 1xN");
}

// 1501 unless lo <= value <= hi; what names the argument after the function.
void RequireWithin(const BuiltinRecord& self, const char* what, std::int64_t value, std::int64_t lo, std::int64_t hi) {
    if (value < lo || value > hi)
        RaiseErrorHere(Msg::OutsideBounds, (std::string(self.name) + " " + what).c_str(), static_cast<long>(value),
                       static_cast<long>(lo), static_cast<long>(hi));
}

// The stored elements in storage order, except that a transposed rectangular view gives
// its elements column by column of the view.
std::vector<double> StoredElements(const ValueDescriptor& v) {
    if (v.shape == kViewRectangular && v.transposed) return RealElements(v);
    const auto* d = static_cast<const double*>(v.data);
    return std::vector<double>(d, d + StoredCount(v));
}

// A result of the shape (rows x columns, never transposed) for a call of n arguments,
// receiving values in storage order. The operand is fixed: its elements have been copied
// but its view may still be read.
void ReturnValues(int n, std::int32_t shape, std::int64_t rows, std::int64_t columns,
                  const std::vector<double>& values, ValueDescriptor* operand) {
    if (operand) operand->fixed = 1;
    ValueDescriptor r;
    r.shape = shape;
    r.rows = rows;
    r.columns = columns;
    ReturnArrayValues(n, r, values, operand, nullptr);
}

// Elements (r0..r1, c0..c1) of a view, column by column.
std::vector<double> Block(const ValueDescriptor& a, std::int64_t r0, std::int64_t r1, std::int64_t c0, std::int64_t c1) {
    std::vector<double> values;
    for (std::int64_t j = c0; j <= c1; ++j)
        for (std::int64_t i = r0; i <= r1; ++i) values.push_back(*ViewElement(a, i, j));
    return values;
}

}  // namespace

// A diagonal matrix of order n. A vector target cannot hold it, so an assignment of one
// of order above 1 to a vector is refused before the target is touched.
void BuiltinDiag(const BuiltinRecord& self) {
    ValueDescriptor v = RealArrayArg(1, 0);
    RequireLine(self, v);
    const std::vector<double> values = RealElements(v);
    const auto n = static_cast<std::int64_t>(values.size());
    if (n > 1 && PeekOpcode() == op::kAssignArray && ValueStackDepth() >= 2) {
        MATRIX* target = ValueStackTop()[-1].Pointer<MATRIX>();
        if (target && target->shape == kViewVector) RaiseErrorHere(Msg::ArrayCannotBeStoredInVector, static_cast<long>(n), static_cast<long>(n));
    }
    v.fixed = 1;
    ValueDescriptor r;
    r.shape = 0;
    r.rows = n;
    r.columns = n;
    PrepareResultArray(r, &v, nullptr);
    if (!r.data) return;
    std::fill_n(static_cast<double*>(r.data), StoredCount(r), 0.0);
    for (std::int64_t i = 0; i < n; ++i)
        *const_cast<double*>(ViewElement(r, i, i)) = values[static_cast<std::size_t>(i)];
}

void BuiltinVecToRect(const BuiltinRecord& self) {
    ValueDescriptor v = RealArrayArg(2, 0);
    const std::int64_t rows = IntArg(2, 1);
    RequireLine(self, v);
    RequireWithin(self, "rows", rows, 1, std::numeric_limits<long>::max());
    const std::vector<double> values = RealElements(v);
    const std::int64_t columns = static_cast<std::int64_t>(values.size()) / rows;
    ReturnValues(2, kViewRectangular, rows, columns, values, &v);
}

// A packed symmetric array of order r from the first r(r+1)/2 elements of v, which must
// have that many.
void BuiltinVecToSymm(const BuiltinRecord& self) {
    ValueDescriptor v = RealArrayArg(2, 0);
    const std::int64_t order = IntArg(2, 1);
    RequireLine(self, v);
    const std::vector<double> values = RealElements(v);
    std::int64_t largest = 0;
    while ((largest + 1) * (largest + 2) / 2 <= static_cast<std::int64_t>(values.size())) ++largest;
    RequireWithin(self, "rows", order, 1, std::max<std::int64_t>(largest, 1));
    ReturnValues(2, kViewSymmetric, order, order, values, &v);
}

void BuiltinXDiag(const BuiltinRecord&) {
    ValueDescriptor a = RealArrayArg(1, 0);
    std::vector<double> values;
    for (std::int64_t i = 0; i < std::min(a.rows, a.columns); ++i) values.push_back(*ViewElement(a, i, i));
    ReturnValues(1, kViewVector, static_cast<std::int64_t>(values.size()), 1, values, &a);
}

void BuiltinXRow(const BuiltinRecord& self) {
    ValueDescriptor a = RealArrayArg(2, 0);
    const std::int64_t i = IntArg(2, 1);
    RequireWithin(self, "row", i, 1, a.rows);
    ReturnValues(2, kViewRectangular, 1, a.columns, Block(a, i - 1, i - 1, 0, a.columns - 1), &a);
}

void BuiltinXCol(const BuiltinRecord& self) {
    ValueDescriptor a = RealArrayArg(2, 0);
    const std::int64_t j = IntArg(2, 1);
    RequireWithin(self, "column", j, 1, a.columns);
    ReturnValues(2, kViewRectangular, a.rows, 1, Block(a, 0, a.rows - 1, j - 1, j - 1), &a);
}

void BuiltinXSubMat(const BuiltinRecord& self) {
    ValueDescriptor a = RealArrayArg(5, 0);
    const std::int64_t r1 = IntArg(5, 1), r2 = IntArg(5, 2), c1 = IntArg(5, 3), c2 = IntArg(5, 4);
    RequireWithin(self, "first row", r1, 1, a.rows);
    RequireWithin(self, "last row", r2, r1, a.rows);
    RequireWithin(self, "first column", c1, 1, a.columns);
    RequireWithin(self, "last column", c2, c1, a.columns);
    ReturnValues(5, kViewRectangular, r2 - r1 + 1, c2 - c1 + 1, Block(a, r1 - 1, r2 - 1, c1 - 1, c2 - 1), &a);
}

void BuiltinXSubVec(const BuiltinRecord& self) {
    ValueDescriptor a = RealArrayArg(3, 0);
    const std::int64_t i1 = IntArg(3, 1), i2 = IntArg(3, 2);
    // A row vector is read along its row; any other array down its first column.
    const bool row = a.rows == 1 && a.columns > 1;
    const std::int64_t length = row ? a.columns : a.rows;
    RequireWithin(self, "first element", i1, 1, length);
    RequireWithin(self, "last element", i2, i1, length);
    const std::vector<double> values = row ? Block(a, 0, 0, i1 - 1, i2 - 1) : Block(a, i1 - 1, i2 - 1, 0, 0);
    ReturnValues(3, kViewVector, i2 - i1 + 1, 1, values, &a);
}

void BuiltinVec(const BuiltinRecord&) {
    ValueDescriptor a = RealArrayArg(1, 0);
    const std::vector<double> values = StoredElements(a);
    ReturnValues(1, kViewVector, static_cast<std::int64_t>(values.size()), 1, values, &a);
}

void BuiltinReshape(const BuiltinRecord& self) {
    ValueDescriptor a = RealArrayArg(3, 0);
    const std::int64_t rows = IntArg(3, 1), columns = IntArg(3, 2);
    const std::vector<double> values = StoredElements(a);
    const auto count = static_cast<std::int64_t>(values.size());
    // Tested by division first, so that no product of huge sizes overflows.
    const bool fits = rows >= 0 && columns >= 0 && (columns == 0 ? count == 0 : rows <= count / columns);
    if (!fits || rows * columns != count) {
        const std::string count = "Number of Elements=" + std::to_string(values.size());
        RaiseErrorHere(Msg::ArrayOfGiven, static_cast<long>(rows), static_cast<long>(columns), self.name, count.c_str());
    }
    ReturnValues(3, kViewRectangular, rows, columns, values, &a);
}

// Stores w into A's elements from position i on; A, changed in place, is the result.
void BuiltinPSubVec(const BuiltinRecord& self) {
    const ValueDescriptor a = RealArrayArg(3, 0), w = RealArrayArg(3, 2);
    const std::int64_t i = IntArg(3, 1);
    const std::vector<double> values = RealElements(w);
    const std::int64_t length = StoredCount(a), m = static_cast<std::int64_t>(values.size());
    RequireWithin(self, "first element", i, 1, std::max<std::int64_t>(length - m + 1, 1));
    if (i + m - 1 > length) RequireWithin(self, "last element", i + m - 1, i, length);
    std::copy(values.begin(), values.end(), static_cast<double*>(a.data) + (i - 1));
    Result(3);
}

// Stores B into A from position (r, c) on; A, changed in place, is the result. A packed
// lower triangular A keeps only what falls on or below its diagonal.
void BuiltinPSubMat(const BuiltinRecord& self) {
    const ValueDescriptor a = RealArrayArg(4, 0), b = RealArrayArg(4, 3);
    const std::int64_t r = IntArg(4, 1), c = IntArg(4, 2);
    RequireWithin(self, "row", r, 1, std::max<std::int64_t>(a.rows - b.rows + 1, 1));
    if (r + b.rows - 1 > a.rows) RequireWithin(self, "last row", r + b.rows - 1, r, a.rows);
    RequireWithin(self, "column", c, 1, std::max<std::int64_t>(a.columns - b.columns + 1, 1));
    if (c + b.columns - 1 > a.columns) RequireWithin(self, "last column", c + b.columns - 1, c, a.columns);
    const std::vector<double> values = RealElements(b);
    const bool lower = a.shape == kViewPackedLower;
    for (std::int64_t j = 0; j < b.columns; ++j)
        for (std::int64_t i = 0; i < b.rows; ++i) {
            const std::int64_t ai = r - 1 + i, aj = c - 1 + j;
            if (lower && (a.transposed ? ai > aj : aj > ai)) continue;
            if (auto* e = static_cast<double*>(ViewElementChecked(a, ai, aj)))
                *e = values[static_cast<std::size_t>(j * b.rows + i)];
        }
    Result(4);
}

void BuiltinCompress(const BuiltinRecord& self) {
    ValueDescriptor a = RealArrayArg(2, 0), v = RealArrayArg(2, 1);
    // The mask is a vector of one element per row of A, a row or a column.
    const bool line = IsLine(v) && v.rows * v.columns == a.rows;
    if (!line && a.rows != v.rows)
        RaiseErrorHere(Msg::ArrayHasDimensions, self.name, static_cast<long>(a.rows), static_cast<long>(a.columns),
                       static_cast<long>(v.rows), static_cast<long>(v.columns));
    const std::vector<double> mask = line ? RealElements(v) : Block(v, 0, v.rows - 1, 0, 0);
    std::vector<std::int64_t> kept;
    for (std::int64_t k = 0; k < a.rows; ++k) {
        const double x = mask[static_cast<std::size_t>(k)];
        if (IsValidValue(x) && x != 0.0) kept.push_back(k);
    }
    std::vector<double> values;
    for (std::int64_t j = 0; j < a.columns; ++j)
        for (std::int64_t k : kept) values.push_back(*ViewElement(a, k, j));
    v.fixed = 1;
    ReturnValues(2, kViewRectangular, static_cast<std::int64_t>(kept.size()), a.columns, values, &a);
}

namespace {

// The blocks of an array of arrays argument, rows x columns of them in storage order
// (column by column; a vector of arrays is one column). 615 for no array, 601 when it is
// not dimensioned, 1216 when its elements are not arrays.
struct BlockGrid {
    std::int64_t rows = 0, columns = 0;
    std::vector<ValueDescriptor> blocks;
    const ValueDescriptor& At(std::int64_t i, std::int64_t j) const {
        return blocks[static_cast<std::size_t>(j * rows + i)];
    }
};

BlockGrid BlockArg(int n, int k) {
    MATRIX* m = Arg(n, k).Pointer<MATRIX>();
    if (!m) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    if (!m->HoldsObjects() || !IsArrayKind(KindOf(m->elementType))) RaiseErrorHere(Msg::ArgumentMustBeRealArray);
    if (!m->IsDimensioned()) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, m->Name());
    if (m->shape != kShapeVector && m->shape != kShapeRectangular) RaiseErrorHere(Msg::ArgumentMustBeRealArray);
    BlockGrid grid;
    grid.rows = m->shape == kShapeVector ? m->elementCount : m->rows;
    grid.columns = m->shape == kShapeVector ? 1 : m->columns;
    auto* const* elements = static_cast<MATRIX* const*>(m->data);
    for (std::int64_t e = 0; e < grid.rows * grid.columns; ++e) {
        ValueDescriptor view;
        MATRIX* block = elements[e];
        if (!block) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
        // A block not dimensioned is 0 x 0.
        if (ReadValueDescriptor(block, view) && view.elementType != kTypeReal) RaiseErrorHere(Msg::ArgumentMustBeRealArray);
        grid.blocks.push_back(view);
    }
    return grid;
}

// Copies a block's elements (read through its view) into a column-major result of `rows`
// rows at (r0, c0).
void PlaceBlock(std::vector<double>& out, std::int64_t rows, const ValueDescriptor& b, std::int64_t r0, std::int64_t c0) {
    if (!b.data) return;
    for (std::int64_t j = 0; j < b.columns; ++j)
        for (std::int64_t i = 0; i < b.rows; ++i)
            out[static_cast<std::size_t>((c0 + j) * rows + r0 + i)] = *ViewElement(b, i, j);
}

}  // namespace

// One array from a p x q array of blocks: the blocks of the first block column give the
// heights of the block rows, those of the first block row the widths of the block
// columns, and every block must fit both (615).
void BuiltinBlockGlue(const BuiltinRecord&) {
    const BlockGrid grid = BlockArg(1, 0);
    std::vector<std::int64_t> heights(static_cast<std::size_t>(grid.rows)), widths(static_cast<std::size_t>(grid.columns));
    std::int64_t height = 0, width = 0;
    for (std::int64_t i = 0; i < grid.rows; ++i) height += heights[static_cast<std::size_t>(i)] = grid.At(i, 0).rows;
    for (std::int64_t j = 0; j < grid.columns; ++j) width += widths[static_cast<std::size_t>(j)] = grid.At(0, j).columns;
    for (std::int64_t j = 0; j < grid.columns; ++j)
        for (std::int64_t i = 0; i < grid.rows; ++i) {
            const ValueDescriptor& b = grid.At(i, j);
            if (b.rows != heights[static_cast<std::size_t>(i)] || b.columns != widths[static_cast<std::size_t>(j)])
                RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
        }
    std::vector<double> values(static_cast<std::size_t>(height * width), 0.0);
    std::int64_t c0 = 0;
    for (std::int64_t j = 0; j < grid.columns; ++j) {
        std::int64_t r0 = 0;
        for (std::int64_t i = 0; i < grid.rows; ++i) {
            PlaceBlock(values, height, grid.At(i, j), r0, c0);
            r0 += heights[static_cast<std::size_t>(i)];
        }
        c0 += widths[static_cast<std::size_t>(j)];
    }
    ReturnValues(1, kViewRectangular, height, width, values, nullptr);
}

// A block-diagonal array from a row or column of arrays, zero off the blocks. Each block is
// read through its view, so a packed symmetric block gives its full square.
void BuiltinBlockDiag(const BuiltinRecord& self) {
    const BlockGrid grid = BlockArg(1, 0);
    if (grid.rows != 1 && grid.columns != 1)
        RaiseErrorHere(Msg::ArrayOfGiven, static_cast<long>(grid.rows), static_cast<long>(grid.columns), self.name, "Nx1 or 1xN");
    std::int64_t height = 0, width = 0;
    for (const ValueDescriptor& b : grid.blocks) height += b.rows, width += b.columns;
    std::vector<double> values(static_cast<std::size_t>(height * width), 0.0);
    std::int64_t r0 = 0, c0 = 0;
    for (const ValueDescriptor& b : grid.blocks) {
        PlaceBlock(values, height, b, r0, c0);
        r0 += b.rows;
        c0 += b.columns;
    }
    ReturnValues(1, kViewRectangular, height, width, values, nullptr);
}

// TARGET = %BLOCKSPLIT(A, sizes): A cut into k x k blocks, block (j, i) the rows of
// block j and the columns of block i; the target (an array of arrays) takes them and is
// the result, so the call must be the whole right side of an array assignment (604).
void BuiltinBlockSplit(const BuiltinRecord& self) {
    const ValueDescriptor a = RealArrayArg(2, 0);
    MATRIX* sizesArray = Arg(2, 1).Pointer<MATRIX>();
    ValueDescriptor sizesView;
    if (!ReadValueDescriptor(sizesArray, sizesView)) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, sizesArray->Name());
    if (PeekOpcode() != op::kAssignArray || ValueStackDepth() < 3) RaiseErrorHere(Msg::MustBeWholeRightSide, self.name);
    ValueStackEntry& targetEntry = ValueStackTop()[-2];
    MATRIX* target = targetEntry.Pointer<MATRIX>();
    if (!target || !target->HoldsObjects() || target->shape != kShapeRectangular ||
        ArrayTypeOf(kViewRectangular, kTypeReal) != target->elementType)
        RaiseErrorHere(Msg::MustBeWholeRightSide, self.name);
    RequireLine(self, sizesView);
    std::vector<std::int64_t> sizes;
    std::int64_t sum = 0;
    for (std::int64_t e = 0; e < StoredCount(sizesView); ++e) {
        const std::int64_t s = static_cast<const std::int64_t*>(sizesView.data)[e];
        RequireWithin(self, "size", s, 0, std::max(a.rows, a.columns));
        sizes.push_back(s);
        sum += s;
    }
    if (sum != a.rows || sum != a.columns)
        RaiseErrorHere(Msg::ArrayHasDimensions, a.object ? a.object->Name() : self.name, static_cast<long>(a.rows),
                       static_cast<long>(a.columns), static_cast<long>(sum), static_cast<long>(sum));
    // A's elements are read before the target changes: A may be one of its blocks.
    const std::vector<double> values = RealElements(a);
    const auto k = static_cast<std::int64_t>(sizes.size());
    DimensionArray(target, k, k);
    auto* const* blocks = static_cast<MATRIX* const*>(target->data);
    std::int64_t c0 = 0;
    for (std::int64_t i = 0; i < k; ++i) {
        std::int64_t r0 = 0;
        const std::int64_t w = sizes[static_cast<std::size_t>(i)];
        for (std::int64_t j = 0; j < k; ++j) {
            const std::int64_t h = sizes[static_cast<std::size_t>(j)];
            MATRIX* block = blocks[i * k + j];
            auto* out = static_cast<double*>(DimensionArray(block, h, w));
            for (std::int64_t c = 0; c < w && out; ++c)
                for (std::int64_t r = 0; r < h; ++r)
                    out[c * h + r] = values[static_cast<std::size_t>((c0 + c) * a.rows + r0 + r)];
            r0 += h;
        }
        c0 += w;
    }
    // The assignment is done by writing into the target, which is the result.
    ++CodePointer();
    SetValueStackTop(ValueStackTop() - 2);
}
