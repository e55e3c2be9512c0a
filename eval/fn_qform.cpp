#include "eval/fn_qform.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/errors.h"
#include "core/messages_6xx.h"
#include "core/missing.h"
#include "eval/fn_support.h"
#include "eval/hooks.h"
#include "numeric/cholesky.h"

using namespace builtin;

namespace {

// Two arrays pair element by element when their dimensions agree or when one is a column
// and the other a row of the same length; 602 otherwise.
void CheckConformable(const BuiltinRecord& self, const ValueDescriptor& a, const ValueDescriptor& b) {
    const bool same = a.rows == b.rows && a.columns == b.columns;
    const bool crossed = IsLine(a) && IsLine(b) && a.rows * a.columns == b.rows * b.columns;
    if (!same && !crossed)
        RaiseErrorHere(Msg::ArrayHasDimensions, self.name, static_cast<long>(a.rows), static_cast<long>(a.columns),
                       static_cast<long>(b.rows), static_cast<long>(b.columns));
}

// The elements of both arguments of a two-array call, paired in order.
struct Pairs {
    std::vector<double> a, b;
};

Pairs ReadPairs(const BuiltinRecord& self) {
    const ValueDescriptor a = RealArrayArg(2, 0), b = RealArrayArg(2, 1);
    CheckConformable(self, a, b);
    return {RealElements(a), RealElements(b)};
}

// Sums over the pairs in which both elements are valid.
struct PairMoments {
    double n = 0, x = 0, y = 0, xx = 0, yy = 0, xy = 0;
};

PairMoments MomentsOfValidPairs(const Pairs& p) {
    PairMoments m;
    for (std::size_t k = 0; k < p.a.size(); ++k) {
        const double x = p.a[k], y = p.b[k];
        if (!IsValidValue(x) || !IsValidValue(y)) continue;
        m.n += 1;
        m.x += x;
        m.y += y;
        m.xx += x * x;
        m.yy += y * y;
        m.xy += x * y;
    }
    return m;
}

// The vector of a quadratic form: x must be a row or a column (603), the matrix of the
// kind the form needs (603 with need) and of x's length (602).
std::vector<double> FormVector(const BuiltinRecord& self, const ValueDescriptor& a, const ValueDescriptor& x,
                               bool fits, const char* need) {
    if (!IsLine(x))
        RaiseErrorHere(Msg::ArrayOfGiven, static_cast<long>(x.rows), static_cast<long>(x.columns), self.name, "Nx1 or 1xN");
    if (!fits) RaiseErrorHere(Msg::ArrayOfGiven, static_cast<long>(a.rows), static_cast<long>(a.columns), self.name, need);
    const std::int64_t n = x.rows * x.columns;
    if (a.columns != n)
        RaiseErrorHere(Msg::ArrayHasDimensions, self.name, static_cast<long>(a.rows), static_cast<long>(a.columns),
                       static_cast<long>(n), 1L);
    return RealElements(x);
}

}  // namespace

void BuiltinQForm(const BuiltinRecord& self) {
    const ValueDescriptor a = RealArrayArg(2, 0), x = RealArrayArg(2, 1);
    const std::vector<double> v = FormVector(self, a, x, a.rows == a.columns, "NxN");
    const auto n = static_cast<std::int64_t>(v.size());
    // Every shape is read through its view, so a packed triangular matrix counts with the
    // zeros above its diagonal. Missing elements make the form missing.
    double total = 0.0;
    for (std::int64_t j = 0; j < n; ++j) {
        double column = 0.0;
        for (std::int64_t i = 0; i < n; ++i) {
            const double e = *ViewElement(a, i, j);
            column += (IsValidValue(e) && IsValidValue(v[static_cast<std::size_t>(i)]))
                          ? v[static_cast<std::size_t>(i)] * e
                          : MissingValue;
            if (!IsValidValue(column)) break;
        }
        if (!IsValidValue(column) || !IsValidValue(v[static_cast<std::size_t>(j)])) {
            total = MissingValue;
            break;
        }
        total += column * v[static_cast<std::size_t>(j)];
    }
    ReturnReal(2, total);
}

// x'S^-1 x for a packed symmetric S, inverted on a copy (a generalised inverse when S is
// singular); %NDFTEST receives the rank of S.
void BuiltinQFormInv(const BuiltinRecord& self) {
    const ValueDescriptor s = RealArrayArg(2, 0), x = RealArrayArg(2, 1);
    const std::vector<double> v = FormVector(self, s, x, s.shape == kViewSymmetric, "SYMMETRIC");
    const auto n = static_cast<std::int64_t>(v.size());
    const auto* stored = static_cast<const double*>(s.data);
    std::vector<double> inverse(stored, stored + n * (n + 1) / 2);
    const long rank = n > 0 ? FactorInvertPacked(inverse.data(), static_cast<long>(n), kCholInverse, nullptr, nullptr) : 0;
    double total = 0.0;
    bool valid = true;
    for (double e : inverse) valid = valid && IsValidValue(e);
    for (double e : v) valid = valid && IsValidValue(e);
    for (std::int64_t i = 0; i < n && valid; ++i)
        for (std::int64_t j = 0; j < n; ++j) {
            const std::int64_t at = i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i;
            total += v[static_cast<std::size_t>(i)] * inverse[static_cast<std::size_t>(at)] * v[static_cast<std::size_t>(j)];
        }
    if (!valid) total = MissingValue;
    if (EvaluatorHooks().setIntegerVariable) EvaluatorHooks().setIntegerVariable("%NDFTEST", rank);
    ReturnReal(2, total);
}

void BuiltinQFormD(const BuiltinRecord& self) {
    const Pairs p = ReadPairs(self);
    double total = 0.0;
    for (std::size_t k = 0; k < p.a.size(); ++k)
        if (IsValidValue(p.a[k]) && IsValidValue(p.b[k])) total += p.b[k] * p.a[k] * p.b[k];
    ReturnReal(2, total);
}

void BuiltinNormSqr(const BuiltinRecord&) {
    double total = 0.0;
    for (double e : RealElements(RealArrayArg(1, 0)))
        if (IsValidValue(e)) total += e * e;
    ReturnReal(1, total);
}

void BuiltinDot(const BuiltinRecord& self) {
    ReturnReal(2, MomentsOfValidPairs(ReadPairs(self)).xy);
}

// The largest difference of B from A, relative where |a| >= 1. A missing element on either
// side makes the result missing: the arrays cannot be said to agree.
void BuiltinTestDiff(const BuiltinRecord& self) {
    const Pairs p = ReadPairs(self);
    double largest = 0.0;
    for (std::size_t k = 0; k < p.a.size(); ++k) {
        const double a = p.a[k], b = p.b[k];
        if (!IsValidValue(a) || !IsValidValue(b)) {
            largest = MissingValue;
            break;
        }
        const double d = std::fabs(a) >= 1.0 ? std::fabs(b - a) / std::fabs(a) : std::fabs(b - a);
        if (d > largest) largest = d;
    }
    ReturnReal(2, largest);
}

// Covariance with divisor n over the valid pairs; missing without any.
void BuiltinCov(const BuiltinRecord& self) {
    const PairMoments m = MomentsOfValidPairs(ReadPairs(self));
    if (m.n == 0) return ReturnReal(2, MissingValue);
    ReturnReal(2, m.xy / m.n - (m.x / m.n) * (m.y / m.n));
}

// Correlation over the valid pairs; missing when either side is constant on them.
void BuiltinCorr(const BuiltinRecord& self) {
    const PairMoments m = MomentsOfValidPairs(ReadPairs(self));
    if (m.n == 0) return ReturnReal(2, MissingValue);
    const double mx = m.x / m.n, my = m.y / m.n;
    const double vx = m.xx / m.n - mx * mx, vy = m.yy / m.n - my * my;
    const double cov = m.xy / m.n - mx * my;
    ReturnReal(2, vx > 0 && vy > 0 ? cov / std::sqrt(vx * vy) : MissingValue);
}
