#include "eval/fn_sort.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_6xx.h"
#include "core/messages_12xx.h"
#include "core/missing.h"
#include "eval/fn_support.h"
#include "numeric/fractiles.h"

using namespace builtin;

namespace {

const double* StoredData(const ValueDescriptor& v) {
    return static_cast<const double*>(v.data);
}

// The logical (row, column) of stored element t of a view.
void PositionOf(const ValueDescriptor& v, std::int64_t t, std::int64_t& i, std::int64_t& j) {
    if (v.shape == kViewSymmetric || v.shape == kViewPackedLower) {
        std::int64_t r = 0;
        while ((r + 1) * (r + 2) / 2 <= t) ++r;
        i = r;
        j = t - r * (r + 1) / 2;
        if (v.transposed) std::swap(i, j);
        return;
    }
    const std::int64_t storedRows = v.transposed ? v.columns : v.rows;
    std::int64_t si = storedRows > 0 ? t % storedRows : 0, sj = storedRows > 0 ? t / storedRows : 0;
    if (v.transposed) std::swap(si, sj);
    i = si;
    j = sj;
}

// A result laid out like the view (same shape, dimensions and orientation) for a call of
// n arguments, receiving the values. The operands are fixed: their elements are read
// through pointers while the result is written.
void ReturnLike(int n, const ValueDescriptor& like, const std::vector<double>& values, ValueDescriptor* a,
                ValueDescriptor* b) {
    if (a) a->fixed = 1;
    if (b) b->fixed = 1;
    ReturnArrayValues(n, like, values, a, b);
}

ValueDescriptor Rectangular(std::int64_t rows, std::int64_t columns) {
    ValueDescriptor r;
    r.shape = kViewRectangular;
    r.rows = rows;
    r.columns = columns;
    return r;
}

std::vector<const double*> SortedPointers(const ValueDescriptor& v, std::int64_t& valid) {
    valid = 0;
    const std::int64_t n = StoredCount(v);
    if (n == 0) return {};
    return SortValidValues(StoredData(v), 0, n - 1, nullptr, true, nullptr, &valid);
}

// The fractile level q must lie in [0, 1]; any other level has no fractile.
bool UsableLevel(double q) {
    return IsValidValue(q) && q >= 0.0 && q <= 1.0;
}

// Row order of a rows x columns view by the keys in turn (key j ascending by column j,
// -j descending); missing values sort after every valid one whatever the direction, and
// rows equal on every key keep their order. Keys that are not columns are dropped with
// warning 616.
std::vector<std::int64_t> SortedRows(const ValueDescriptor& a, const std::vector<std::int64_t>& keys) {
    std::vector<std::int64_t> usable;
    for (std::int64_t key : keys) {
        if (key == 0 || key > a.columns || key < -a.columns) {
            ReportWarning(Msg::SortKeyNotColumnOfArray, static_cast<long>(key));
            continue;
        }
        usable.push_back(key);
    }
    std::vector<std::int64_t> order(static_cast<std::size_t>(a.rows));
    std::iota(order.begin(), order.end(), 0);
    auto less = [&](std::int64_t r, std::int64_t s) {
        for (std::int64_t key : usable) {
            const std::int64_t column = (key > 0 ? key : -key) - 1;
            const double x = *ViewElement(a, r, column), y = *ViewElement(a, s, column);
            const bool xv = IsValidValue(x), yv = IsValidValue(y);
            if (!xv || !yv) {
                if (xv != yv) return xv;  // the valid one first
                continue;
            }
            if (x == y) continue;
            return key > 0 ? x < y : x > y;
        }
        return false;
    };
    std::stable_sort(order.begin(), order.end(), less);
    return order;
}

void ReturnRowsSorted(int n, const std::vector<std::int64_t>& keys) {
    ValueDescriptor a = RealArrayArg(n, 0);
    const std::vector<std::int64_t> order = SortedRows(a, keys);
    const std::int64_t rows = a.rows, columns = a.columns;
    // Copied first: the result may take the storage of a temporary operand.
    std::vector<double> sorted(static_cast<std::size_t>(rows * columns));
    for (std::int64_t j = 0; j < columns; ++j)
        for (std::int64_t r = 0; r < rows; ++r)
            sorted[static_cast<std::size_t>(j * rows + r)] = *ViewElement(a, order[static_cast<std::size_t>(r)], j);
    a.fixed = 1;
    ReturnArrayValues(n, Rectangular(rows, columns), sorted, &a, nullptr);
}

void ReturnSums(bool byColumn) {
    ValueDescriptor a = RealArrayArg(1, 0);
    const std::int64_t count = byColumn ? a.columns : a.rows;
    std::vector<double> sums(static_cast<std::size_t>(count), 0.0);
    for (std::int64_t k = 0; k < count; ++k) {
        double total = 0.0;
        const std::int64_t length = byColumn ? a.rows : a.columns;
        for (std::int64_t t = 0; t < length && IsValidValue(total); ++t) {
            const double x = byColumn ? *ViewElement(a, t, k) : *ViewElement(a, k, t);
            total = IsValidValue(x) ? total + x : MissingValue;
        }
        sums[static_cast<std::size_t>(k)] = total;
    }
    a.fixed = 1;
    ReturnArrayValues(1, byColumn ? Rectangular(1, count) : Rectangular(count, 1), sums, &a, nullptr);
}

}  // namespace

void BuiltinFractiles(const BuiltinRecord&) {
    ValueDescriptor x = RealArrayArg(2, 0), p = RealArrayArg(2, 1);
    std::int64_t valid = 0;
    const std::vector<const double*> sorted = SortedPointers(x, valid);
    const std::int64_t levels = StoredCount(p);
    std::vector<double> out(static_cast<std::size_t>(levels));
    for (std::int64_t t = 0; t < levels; ++t) {
        const double q = StoredData(p)[t];
        out[static_cast<std::size_t>(t)] = UsableLevel(q) ? FractileSorted(sorted.data(), valid, q) : MissingValue;
    }
    ReturnLike(2, p, out, &x, &p);
}

void BuiltinWFractiles(const BuiltinRecord& self) {
    ValueDescriptor x = RealArrayArg(3, 0), w = RealArrayArg(3, 1), p = RealArrayArg(3, 2);
    if (w.rows != x.rows || w.columns != x.columns)
        RaiseErrorHere(Msg::ArrayHasDimensions, self.name, static_cast<long>(x.rows), static_cast<long>(x.columns),
                       static_cast<long>(w.rows), static_cast<long>(w.columns));
    // The weight of each stored element of x, from the same position of w.
    const std::int64_t n = StoredCount(x);
    std::vector<double> weights(static_cast<std::size_t>(n));
    for (std::int64_t t = 0; t < n; ++t) {
        std::int64_t i = 0, j = 0;
        PositionOf(x, t, i, j);
        weights[static_cast<std::size_t>(t)] = *ViewElement(w, i, j);
    }
    std::int64_t valid = 0;
    const std::vector<const double*> sorted = SortedPointers(x, valid);
    std::vector<double> shares(static_cast<std::size_t>(std::max<std::int64_t>(valid, 1)));
    if (valid > 0) CumulativeWeightShares(sorted.data(), StoredData(x), weights.data(), shares.data(), valid);
    const std::int64_t levels = StoredCount(p);
    std::vector<double> out(static_cast<std::size_t>(levels));
    for (std::int64_t t = 0; t < levels; ++t) {
        const double q = StoredData(p)[t];
        out[static_cast<std::size_t>(t)] =
            UsableLevel(q) ? WeightedFractileSorted(sorted.data(), shares.data(), valid, q) : MissingValue;
    }
    ReturnLike(3, p, out, &x, &p);
}

void BuiltinSort(const BuiltinRecord&) {
    ValueDescriptor a = RealArrayArg(1, 0);
    std::int64_t valid = 0;
    const std::vector<const double*> sorted = SortedPointers(a, valid);
    std::vector<double> out;
    out.reserve(sorted.size());
    for (const double* s : sorted) out.push_back(*s);
    ReturnLike(1, a, out, &a, nullptr);
}

void BuiltinRanks(const BuiltinRecord&) {
    ValueDescriptor a = RealArrayArg(1, 0);
    std::int64_t valid = 0;
    const std::vector<const double*> sorted = SortedPointers(a, valid);
    std::vector<double> out(sorted.size(), MissingValue);
    if (!sorted.empty())
        AssignMidRanks(sorted.data(), out.data(), StoredData(a), static_cast<std::int64_t>(sorted.size()), valid);
    ReturnLike(1, a, out, &a, nullptr);
}

void BuiltinIndex(const BuiltinRecord&) {
    ValueDescriptor x = RealArrayArg(1, 0);
    std::int64_t valid = 0;
    const std::vector<const double*> sorted = SortedPointers(x, valid);
    std::vector<std::int64_t> positions;
    for (const double* s : sorted) positions.push_back((s - StoredData(x)) + 1);
    ReturnIntegerVector(1, positions);
}

void BuiltinSortC(const BuiltinRecord&) {
    const std::vector<std::int64_t> keys{IntArg(2, 1)};
    ReturnRowsSorted(2, keys);
}

void BuiltinSortCL(const BuiltinRecord&) {
    MATRIX* list = Arg(2, 1).Pointer<MATRIX>();
    ValueDescriptor view;
    std::vector<std::int64_t> keys;
    if (ReadValueDescriptor(list, view)) {
        if (view.elementType != kTypeInteger) RaiseErrorHere(Msg::ArgumentMustBeRealArray);
        const auto* data = static_cast<const std::int64_t*>(view.data);
        keys.assign(data, data + StoredCount(view));
    }
    ReturnRowsSorted(2, keys);
}

void BuiltinSumC(const BuiltinRecord&) {
    ReturnSums(true);
}

void BuiltinSumR(const BuiltinRecord&) {
    ReturnSums(false);
}

// The number of leading break points not above x: findInterval's count for ascending
// breaks, over every stored element of the breaks whatever their orientation. A missing
// break ends the count.
void BuiltinBin(const BuiltinRecord&) {
    const double x = RealArg(2, 0);
    ValueDescriptor breaks = RealArrayArg(2, 1);
    std::int64_t k = 0;
    if (IsValidValue(x)) {
        const std::int64_t n = StoredCount(breaks);
        const double* b = StoredData(breaks);
        while (k < n && IsValidValue(b[k]) && x >= b[k]) ++k;
    }
    ReturnInteger(2, k);
}
