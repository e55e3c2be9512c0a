#include "eval/fn_fill.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_6xx.h"
#include "core/messages_15xx.h"
#include "core/missing.h"
#include "eval/fn_support.h"
#include "eval/opcodes.h"
#include "numeric/random.h"
#include "numeric/vecops.h"

using namespace builtin;

namespace {

// f of every stored element of the argument; the result has the argument's shape,
// dimensions and orientation (a temporary argument is written over in place).
template <class F>
void ElementWise(F f) {
    ValueDescriptor a = RealArrayArg(1, 0);
    const std::int64_t n = StoredCount(a);
    std::vector<double> values(static_cast<const double*>(a.data), static_cast<const double*>(a.data) + n);
    for (double& x : values) x = Checked(f(x));
    ReturnArrayValues(1, a, values, &a, nullptr);
}

// A function of valid elements only: a missing element stays missing.
template <class F>
void ElementWiseValid(F f) {
    ElementWise([&](double x) { return IsValidValue(x) ? f(x) : MissingValue; });
}

std::int32_t OpcodeAt(int ahead) {
    return static_cast<std::int32_t>(CodePointer()[ahead] & 0xFFFFFFFF);
}

[[noreturn]] void NotWholeRightSide(const BuiltinRecord& self) {
    RaiseErrorHere(Msg::MustBeWholeRightSide, self.name);
}

// The target of the assignment that must follow directly, as the result of a call of n
// arguments; 604 when no assignment follows. The target keeps its shape and dimensions.
ValueDescriptor FillTarget(const BuiltinRecord& self, int n) {
    if (PeekOpcode() != op::kAssignArray) NotWholeRightSide(self);
    Result(n);
    ValueDescriptor r;
    r.shape = -1;
    PrepareResultArray(r, nullptr, nullptr);
    return r;
}

// A random function is a fill when its REAL value is turned into an array for the
// assignment that follows; the conversion is then skipped.
bool IsRandomFill(const BuiltinRecord& self) {
    if (PeekOpcode() != op::kRealToArray) return false;
    if (OpcodeAt(1) != op::kAssignArray) NotWholeRightSide(self);
    ++CodePointer();
    return true;
}

// A random built-in of n REAL arguments: fill(data, count) draws count values into data,
// into every stored element of the target of a fill, or one REAL draw otherwise.
template <class F>
void RandomFunction(const BuiltinRecord& self, int n, F fill) {
    if (IsRandomFill(self)) {
        const ValueDescriptor r = FillTarget(self, n);
        const std::int64_t count = StoredCount(r);
        if (count > 0) fill(static_cast<double*>(r.data), count);
        return;
    }
    double value = MissingValue;
    fill(&value, 1);
    ReturnReal(n, value);
}

void RequirePositive(const BuiltinRecord& self, const char* what, double x) {
    if (!(IsValidValue(x) && x > 0.0)) RaiseErrorHere(Msg::RealValueNotAllowed, (std::string(self.name) + " " + what).c_str(), x, "positive");
}

std::int64_t Dimension(const BuiltinRecord& self, const char* what, std::int64_t d) {
    if (d < 0)
        RaiseErrorHere(Msg::OutsideBounds, (std::string(self.name) + " " + what).c_str(), static_cast<long>(d), 0L,
                       std::numeric_limits<long>::max());
    return d;
}

// A new rows x columns array (or the target of the assignment that follows, dimensioned
// so, in its own shape) as the result of a call of n arguments, its stored elements zero.
ValueDescriptor Generated(int n, std::int64_t rows, std::int64_t columns) {
    Result(n);
    ValueDescriptor r;
    r.shape = 0;
    r.rows = rows;
    r.columns = columns;
    PrepareResultArray(r, nullptr, nullptr);
    std::fill_n(static_cast<double*>(r.data), StoredCount(r), 0.0);
    return r;
}

void SetDiagonal(const ValueDescriptor& r, double x) {
    const std::int64_t order = std::min(r.rows, r.columns);
    for (std::int64_t i = 0; i < order; ++i) *const_cast<double*>(ViewElement(r, i, i)) = x;
}

}  // namespace

void BuiltinArraySin(const BuiltinRecord&) {
    ElementWiseValid([](double x) { return std::sin(x); });
}
void BuiltinArrayCos(const BuiltinRecord&) {
    ElementWiseValid([](double x) { return std::cos(x); });
}
void BuiltinArrayTan(const BuiltinRecord&) {
    ElementWiseValid([](double x) { return std::tan(x); });
}
void BuiltinArrayPlus(const BuiltinRecord&) {
    ElementWise([](double x) { return IsValidValue(x) && x > 0.0 ? x : 0.0; });
}
void BuiltinArrayMinus(const BuiltinRecord&) {
    ElementWiseValid([](double x) { return x >= 0.0 ? 0.0 : x; });
}
void BuiltinArrayLog(const BuiltinRecord&) {
    ElementWiseValid([](double x) { return std::log(x); });
}
void BuiltinArrayExp(const BuiltinRecord&) {
    ElementWiseValid([](double x) { return std::exp(x); });
}
void BuiltinArrayAbs(const BuiltinRecord&) {
    ElementWiseValid([](double x) { return std::fabs(x); });
}
void BuiltinArraySqrt(const BuiltinRecord&) {
    ElementWiseValid([](double x) { return std::sqrt(x); });
}

void BuiltinConst(const BuiltinRecord& self) {
    const double x = RealArg(1, 0);
    const ValueDescriptor r = FillTarget(self, 1);
    std::fill_n(static_cast<double*>(r.data), StoredCount(r), x);
}

void BuiltinMScalar(const BuiltinRecord& self) {
    const double x = RealArg(1, 0);
    const ValueDescriptor r = FillTarget(self, 1);
    std::fill_n(static_cast<double*>(r.data), StoredCount(r), 0.0);
    SetDiagonal(r, x);
}

void BuiltinRan(const BuiltinRecord& self) {
    // s is a standard deviation: 0 gives zeros, a missing one missing values, and a
    // negative one no draws at all.
    const double s = RealArg(1, 0);
    if (IsValidValue(s) && s < 0.0) RaiseErrorHere(Msg::RealValueNotAllowed, (std::string(self.name) + " standard deviation").c_str(), s, "0 or more");
    RandomFunction(self, 1, [&](double* x, std::int64_t n) {
        RandomNormalFill(x, n);
        for (std::int64_t k = 0; k < n; ++k) x[k] = Checked(x[k] * s);
    });
}

void BuiltinRanFlip(const BuiltinRecord& self) {
    const double p = RealArg(1, 0);
    RandomFunction(self, 1, [&](double* x, std::int64_t n) { RandomFlipFill(x, n, p); });
}

void BuiltinUniform(const BuiltinRecord& self) {
    const double a = RealArg(2, 0), b = RealArg(2, 1);
    RandomFunction(self, 2, [&](double* x, std::int64_t n) { RandomUniformFill(x, n, a, b); });
}

void BuiltinRanGamma(const BuiltinRecord& self) {
    const double r = RealArg(1, 0);
    RequirePositive(self, "shape", r);
    RandomFunction(self, 1, [&](double* x, std::int64_t n) { RandomGammaFill(x, n, r); });
}

void BuiltinRanChiSqr(const BuiltinRecord& self) {
    const double nu = RealArg(1, 0);
    RequirePositive(self, "degrees of freedom", nu);
    RandomFunction(self, 1, [&](double* x, std::int64_t n) {
        RandomGammaFill(x, n, nu / 2.0);
        VecScale(x, static_cast<long>(n), 2.0);
    });
}

void BuiltinRanBeta(const BuiltinRecord& self) {
    const double a = RealArg(2, 0), b = RealArg(2, 1);
    RequirePositive(self, "A", a);
    RequirePositive(self, "B", b);
    RandomFunction(self, 2, [&](double* x, std::int64_t n) { RandomBetaFill(x, n, a, b); });
}

void BuiltinRanT(const BuiltinRecord& self) {
    const double nu = RealArg(1, 0);
    RequirePositive(self, "degrees of freedom", nu);
    RandomFunction(self, 1, [&](double* x, std::int64_t n) { RandomStudentTFill(x, n, nu); });
}

void BuiltinRanTruncate(const BuiltinRecord& self) {
    const double m = RealArg(4, 0), s = RealArg(4, 1), lo = RealArg(4, 2), hi = RealArg(4, 3);
    RandomFunction(self, 4, [&](double* x, std::int64_t n) { RandomTruncatedNormalFill(x, n, m, s, lo, hi); });
}

void BuiltinIdentity(const BuiltinRecord& self) {
    const std::int64_t n = Dimension(self, "N", IntArg(1, 0));
    SetDiagonal(Generated(1, n, n), 1.0);
}

void BuiltinZeros(const BuiltinRecord& self) {
    const std::int64_t rows = Dimension(self, "rows", IntArg(2, 0));
    const std::int64_t columns = Dimension(self, "columns", IntArg(2, 1));
    Generated(2, rows, columns);
}

void BuiltinFill(const BuiltinRecord& self) {
    const std::int64_t rows = Dimension(self, "rows", IntArg(3, 0));
    const std::int64_t columns = Dimension(self, "columns", IntArg(3, 1));
    const double x = RealArg(3, 2);
    const ValueDescriptor r = Generated(3, rows, columns);
    std::fill_n(static_cast<double*>(r.data), StoredCount(r), x);
}

// A unit vector: i must be a position of it, so nothing is written outside the vector.
void BuiltinUnitV(const BuiltinRecord& self) {
    const std::int64_t n = Dimension(self, "N", IntArg(2, 0));
    const std::int64_t i = IntArg(2, 1);
    if (i < 1 || i > n)
        RaiseErrorHere(Msg::OutsideBounds, (std::string(self.name) + " I").c_str(), static_cast<long>(i), 1L, static_cast<long>(n));
    const ValueDescriptor r = Generated(2, n, 1);
    *const_cast<double*>(ViewElement(r, i - 1, 0)) = 1.0;
}

void BuiltinRanMat(const BuiltinRecord& self) {
    const std::int64_t rows = Dimension(self, "rows", IntArg(2, 0));
    const std::int64_t columns = Dimension(self, "columns", IntArg(2, 1));
    const ValueDescriptor r = Generated(2, rows, columns);
    if (StoredCount(r) > 0) RandomNormalFill(static_cast<double*>(r.data), StoredCount(r));
}

void BuiltinRanSphere(const BuiltinRecord& self) {
    const std::int64_t n = Dimension(self, "N", IntArg(1, 0));
    const ValueDescriptor r = Generated(1, n, 1);
    const std::int64_t count = StoredCount(r);
    if (count == 0) return;
    auto* x = static_cast<double*>(r.data);
    RandomNormalFill(x, count);
    VecScale(x, static_cast<long>(count), 1.0 / std::sqrt(VecDot(x, x, static_cast<long>(count))));
}
