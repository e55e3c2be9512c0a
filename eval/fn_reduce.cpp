/*
 * Reduces real arrays to single numbers and builds a few arrays by formula: rescaled covariance
 * matrices, sequences and a projection onto the sphere. The sum, average and extreme searches walk
 * the raw storage through StoredElements and skip missing values, while the trace and the matrix
 * rescalings read by row and column through ViewElement and do not test for them. The extreme,
 * sequence and integration bodies each serve several built-ins and choose the variant by the
 * opcode in the record.
 */
#include "eval/fn_reduce.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_15xx.h"
#include "core/missing.h"
#include "eval/arrayops.h"
#include "eval/fn_matrix.h"
#include "eval/fn_support.h"
#include "eval/views.h"

using builtin::RealArrayArg;
using builtin::ReturnArray;
using builtin::ReturnInteger;
using builtin::ReturnReal;

namespace {

// These must match the opcodes in the built-in records. Variants without a constant are the
// fall-through cases: the position of the minimum in BuiltinExtreme, the sequence given by its end
// value, and the trapezoid rule.
constexpr std::int32_t kOpcodeMaxValue = 380, kOpcodeMinValue = 381, kOpcodeMaxIndex = 382, kOpcodeSeqA = 388,
                       kOpcodeSimpson = 391;

// The stored elements in storage order: each off-diagonal element of a packed array once.
struct Stored {
    const double* data;
    std::int64_t count;
};
Stored StoredElements(const ValueDescriptor& v) {
    // A packed lower array is counted like a symmetric one, by what it stores: 6 elements for 3 x
    // 3, not 9. Counting the full view would run past the data.
    const std::int32_t shape = v.shape == kViewPackedLower ? kViewSymmetric : v.shape;
    // An array without storage counts 0 elements, so the callers' loops never touch the null
    // pointer.
    return {static_cast<const double*>(v.data), v.data ? ShapeElementCount(v.rows, v.columns, shape) : 0};
}

// Weights run 1, 4, 2, 4, 1 over five points; the caller multiplies by h / 3. The distance from
// first to last must be even and above 0, or the pattern does not close.
double SimpsonWeightedSum(const std::vector<double>& f, std::size_t first, std::size_t last) {
    double sum = f[first] + f[last];
    for (std::size_t i = first + 1; i < last; ++i) sum += ((i - first) % 2 == 1 ? 4.0 : 2.0) * f[i];
    return sum;
}

}  // namespace

void BuiltinTrace(const BuiltinRecord& self) {
    const ValueDescriptor a = RealArrayArg(1, 0);
    builtin::RequireSquare(a.rows, a.columns, self);
    double sum = 0;
    for (std::int64_t i = 0; i < a.rows; ++i) sum += *ViewElement(a, i, i);
    ReturnReal(1, sum);
}

void BuiltinSum(const BuiltinRecord&) {
    const Stored s = StoredElements(RealArrayArg(1, 0));
    double sum = 0;
    for (std::int64_t k = 0; k < s.count; ++k)
        if (IsValidValue(s.data[k])) sum += s.data[k];
    // With no valid element the sum is 0, whereas the average is missing.
    ReturnReal(1, sum);
}

void BuiltinAverage(const BuiltinRecord&) {
    const Stored s = StoredElements(RealArrayArg(1, 0));
    double sum = 0;
    std::int64_t valid = 0;
    for (std::int64_t k = 0; k < s.count; ++k)
        if (IsValidValue(s.data[k])) sum += s.data[k], ++valid;
    ReturnReal(1, valid > 0 ? sum / static_cast<double>(valid) : MissingValue);
}

// The first valid extreme in storage order. Without a valid element the value is missing
// and the position 0, so that no earlier search is ever reported.
void BuiltinExtreme(const BuiltinRecord& self) {
    const Stored s = StoredElements(RealArrayArg(1, 0));
    const bool maximum = self.opcode == kOpcodeMaxValue || self.opcode == kOpcodeMaxIndex;
    double best = MissingValue;
    std::int64_t position = 0;
    for (std::int64_t k = 0; k < s.count; ++k) {
        const double x = s.data[k];
        if (!IsValidValue(x)) continue;
        // Position 0 marks that nothing has been found yet, so best is not compared while it is
        // still missing. The strict comparison keeps the first of equal values: for 3, 7, 7 the
        // maximum is at position 2. Skipped missing elements still count in the position.
        if (position == 0 || (maximum ? x > best : x < best)) best = x, position = k + 1;
    }
    if (self.opcode == kOpcodeMaxValue || self.opcode == kOpcodeMinValue) return ReturnReal(1, best);
    ReturnInteger(1, position);
}

void BuiltinCovarianceToCorrelation(const BuiltinRecord&) {
    const ValueDescriptor s = RealArrayArg(1, 0);
    const std::int64_t n = s.rows;
    std::vector<double> root(static_cast<std::size_t>(n)), out(static_cast<std::size_t>(n * n));
    for (std::int64_t i = 0; i < n; ++i) root[static_cast<std::size_t>(i)] = std::sqrt(*ViewElement(s, i, i));
    // The diagonal is set to 1 rather than computed, which keeps it free of rounding. Variances 4
    // and 9 with covariance 3 give 3 / (2 * 3) = 0.5.
    for (std::int64_t j = 0; j < n; ++j)
        for (std::int64_t i = 0; i < n; ++i)
            out[static_cast<std::size_t>(i + j * n)] =
                i == j ? 1.0 : *ViewElement(s, i, j) / (root[static_cast<std::size_t>(j)] * root[static_cast<std::size_t>(i)]);
    ReturnArray(1, kViewSymmetric, n, n, out);
}

void BuiltinCorrelationToCovariance(const BuiltinRecord& self) {
    const ValueDescriptor r = RealArrayArg(2, 0), v = RealArrayArg(2, 1);
    const std::int64_t n = r.columns;
    // The variances may be a row or a column of n elements; since n is the column count, the last
    // test makes the matrix square.
    if (v.rows * v.columns != n || (v.rows != 1 && v.columns != 1) || r.rows != n)
        builtin::RaiseMismatch(self, r.rows, r.columns, v.rows, v.columns);
    const std::vector<double> variances = builtin::RealElements(v);
    std::vector<double> out(static_cast<std::size_t>(n * n));
    // The diagonal of r is multiplied in, not taken to be 1. With variances 4 and 9, a correlation
    // of 0.5 becomes 6 * 0.5 = 3.
    for (std::int64_t j = 0; j < n; ++j)
        for (std::int64_t i = 0; i < n; ++i)
            out[static_cast<std::size_t>(i + j * n)] =
                std::sqrt(variances[static_cast<std::size_t>(j)] * variances[static_cast<std::size_t>(i)]) *
                *ViewElement(r, i, j);
    ReturnArray(2, kViewSymmetric, n, n, out);
}

// Inverse stereographic projection: n elements become a point on the unit sphere with n + 1
// coordinates. For (1, 2), s is 5 and the result is (1/3, 2/3, 2/3). The sum s must be complete
// before the second loop overwrites v.
void BuiltinStereo(const BuiltinRecord&) {
    std::vector<double> v = builtin::RealElements(RealArrayArg(1, 0));
    double s = 0;
    for (double x : v) s += x * x;
    for (double& x : v) x = 2 * x / (s + 1);
    v.push_back((s - 1) / (s + 1));
    ReturnArray(1, kViewVector, static_cast<std::int64_t>(v.size()), 1, v);
}

void BuiltinSequence(const BuiltinRecord& self) {
    const double start = builtin::RealArg(3, 0), second = builtin::RealArg(3, 1);
    const std::int64_t n = builtin::IntArg(3, 2);
    if (n < 0) RaiseErrorHere(Msg::IntegerValueNotAllowed, "n", static_cast<long>(n), "0 or more");
    // The second argument is the step for kOpcodeSeqA and otherwise the end value: 0 to 1 with n =
    // 5 gives a step of 0.25. A single point takes step 0, which avoids dividing by n - 1 = 0.
    const double step = self.opcode == kOpcodeSeqA ? second : n < 2 ? 0.0 : (second - start) / static_cast<double>(n - 1);
    std::vector<double> values(static_cast<std::size_t>(n));
    double x = start;
    for (double& value : values) {
        value = x;
        x += step;
    }
    ReturnArray(3, kViewVector, n, 1, values);
}

// Simpson's rule needs an even number of intervals; with an odd number of them (an even
// count of points) the last three intervals take the three-eighths rule, so that the
// integral stays exact for cubics. Two points cannot carry either rule and are refused.
void BuiltinIntegrate(const BuiltinRecord& self) {
    const ValueDescriptor xv = RealArrayArg(2, 0), fv = RealArrayArg(2, 1);
    if (xv.rows != fv.rows || xv.columns != fv.columns)
        builtin::RaiseMismatch(self, xv.rows, xv.columns, fv.rows, fv.columns);
    const std::vector<double> x = builtin::RealElements(xv), f = builtin::RealElements(fv);
    const std::size_t n = x.size();
    // No interval means an integral of 0 under either rule, so this comes before the refusal of
    // two points.
    if (n < 2) return ReturnReal(2, 0.0);
    if (self.opcode != kOpcodeSimpson) {
        double sum = 0;
        // Each trapezoid uses its own width, so the points may be unevenly spaced; descending x
        // gives the opposite sign.
        for (std::size_t i = 0; i + 1 < n; ++i) sum += (x[i + 1] - x[i]) * (f[i] + f[i + 1]) / 2;
        return ReturnReal(2, sum);
    }
    if (n == 2) RaiseErrorHere(Msg::IntegerValueNotAllowed, "points", 2L, "1 or at least 3");
    // Both Simpson formulas use this one width for all intervals, so x must be evenly spaced.
    const double h = x[1] - x[0];
    const std::size_t last = n - 1;
    if (n % 2 == 1) return ReturnReal(2, h / 3 * SimpsonWeightedSum(f, 0, last));
    // At least 4 points remain here, so the subtraction cannot wrap. Six points give last = 5 and
    // split = 2: Simpson covers 0 to 2 and three-eighths covers 2 to 5.
    const std::size_t split = last - 3;
    const double eighths = 3 * h / 8 * (f[split] + 3 * f[split + 1] + 3 * f[split + 2] + f[last]);
    // With 4 points split is 0 and the Simpson part must be left out, because the weighted sum
    // over 0 to 0 would count f[0] twice.
    ReturnReal(2, (split > 0 ? h / 3 * SimpsonWeightedSum(f, 0, split) : 0.0) + eighths);
}
