/*
 * Treats real vectors as polynomials with the constant term first and evaluates the polynomial
 * built-ins on them. Arguments pass through Coefficients, which checks the shape and copies the
 * elements out, so the arithmetic runs on local vectors that have at least one element. Vector
 * results leave through ReturnVector in a new temporary array, scalars through ReturnReal. The
 * root functions share Roots, and the smallest-root function depends on its order. The argument
 * count given to the reading and returning helpers must agree within one built-in.
 */
#include "eval/fn_poly.h"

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
#include "numeric/poly.h"

using namespace builtin;

namespace {

// The coefficients of polynomial argument k of n: a row or a column with at least one
// element (603 otherwise, 601 for an empty one).
std::vector<double> Coefficients(const BuiltinRecord& self, int n, int k) {
    MATRIX* array = Arg(n, k).Pointer<MATRIX>();
    const ValueDescriptor v = RealArrayArg(n, k);
    // A 1 x 1 array passes and stands for a constant. Callers count on at least one element: they
    // read b[0] or c.back() and subtract 1 from the size without testing.
    if (v.rows != 1 && v.columns != 1)
        RaiseErrorHere(Msg::ArrayOfGiven, static_cast<long>(v.rows), static_cast<long>(v.columns), self.name, "Nx1 or 1xN");
    if (v.rows * v.columns == 0) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, array->Name());
    return RealElements(v);
}

// T must be the type stored for elementType (double for kTypeReal, Complex for kTypeComplex),
// because the storage is cast without a check.
template <class T>
void ReturnVector(int n, int elementType, const std::vector<T>& values) {
    const int type = ArrayTypeOf(kViewVector, elementType);
    MATRIX* vector = NewTempArray(type);
    auto* data = static_cast<T*>(DimensionArray(vector, static_cast<std::int64_t>(values.size()), 1));
    std::copy(values.begin(), values.end(), data);
    ValueStackEntry& e = Result(n);
    e.type = type;
    e.SetPointer(vector);
}

void ReturnPolynomial(int n, const std::vector<double>& c) {
    ReturnVector(n, kTypeReal, c);
}

// Coefficient-wise a + sign * b; a missing coefficient counts as 0.
void AddScaled(const BuiltinRecord& self, double sign) {
    const std::vector<double> a = Coefficients(self, 2, 0), b = Coefficients(self, 2, 1);
    std::vector<double> c(std::max(a.size(), b.size()), 0.0);
    // Reading past the end gives 0, which pads the shorter polynomial: (1, 2) minus (3, 4, 5) is
    // (-2, -2, -5).
    auto value = [](const std::vector<double>& p, std::size_t i) {
        return i < p.size() && IsValidValue(p[i]) ? p[i] : 0.0;
    };
    for (std::size_t i = 0; i < c.size(); ++i) c[i] = value(a, i) + sign * value(b, i);
    ReturnPolynomial(2, c);
}

// The roots by decreasing modulus.
std::vector<Complex> Roots(const std::vector<double>& c) {
    PolynomialRecord p;
    p.coefficients = c.data();
    p.degree = static_cast<long>(c.size()) - 1;
    // There is one root fewer than coefficients, so a constant has none and the solver is not
    // called. The record only points at c and work, which must both live until the solver returns.
    std::vector<Complex> work(c.size()), roots(c.size() > 1 ? c.size() - 1 : 0);
    p.work = work.data();
    if (!roots.empty()) PolynomialRoots(p, roots.data());
    return roots;
}

bool IsMissing(const Complex& z) {
    return !IsValidValue(z.real()) || !IsValidValue(z.imag());
}

}  // namespace

void BuiltinPolyAdd(const BuiltinRecord& self) {
    AddScaled(self, 1.0);
}

void BuiltinPolySub(const BuiltinRecord& self) {
    AddScaled(self, -1.0);
}

void BuiltinPolyMult(const BuiltinRecord& self) {
    const std::vector<double> a = Coefficients(self, 2, 0), b = Coefficients(self, 2, 1);
    // Degrees add, so 2 and 3 coefficients give 2 + 3 - 1 = 4. For example, (1, 1) times (1, -1)
    // is (1, 0, -1).
    std::vector<double> c(a.size() + b.size() - 1, 0.0);
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < b.size(); ++j) c[i + j] += a[i] * b[j];
    for (double& x : c) x = Checked(x);
    ReturnPolynomial(2, c);
}

// The power series of A / B to degree m (deg B - deg A when m < 1). B's constant term
// must be a non-zero number: every coefficient is divided by it.
void BuiltinPolyDiv(const BuiltinRecord& self) {
    const std::vector<double> a = Coefficients(self, 3, 0), b = Coefficients(self, 3, 1);
    const std::int64_t m = IntArg(3, 2);
    if (!IsValidValue(b[0]) || b[0] == 0.0)
        RaiseErrorHere(Msg::RealValueNotAllowed, (std::string(self.name) + " constant term of the divisor").c_str(), b[0], "non-zero");
    // With 2 coefficients in A and 4 in B the default degree is 2; the other way round it is -2
    // and is refused. This value serves only the check, since the division receives m itself.
    const std::int64_t degree = m >= 1 ? m : static_cast<std::int64_t>(b.size()) - static_cast<std::int64_t>(a.size());
    if (degree < 0)
        RaiseErrorHere(Msg::OutsideBounds, (std::string(self.name) + " degree").c_str(), static_cast<long>(degree), 0L,
                       std::numeric_limits<long>::max());
    PolynomialRecord numerator, denominator;
    numerator.coefficients = a.data();
    numerator.degree = static_cast<long>(a.size()) - 1;
    denominator.coefficients = b.data();
    denominator.degree = static_cast<long>(b.size()) - 1;
    PowerSeries series;
    PowerSeriesDivide(series, numerator, denominator, static_cast<long>(m));
    for (double& x : series.coefficients) x = Checked(x);
    ReturnPolynomial(3, series.coefficients);
}

void BuiltinPolyValue(const BuiltinRecord& self) {
    const std::vector<double> c = Coefficients(self, 2, 0);
    const double x = RealArg(2, 1);
    // Horner's rule from the highest power down: (1, 2, 3) at x = 2 goes 3, 8, 17. A constant
    // skips the loop, so the test of x below is what makes its value missing for a missing x.
    double v = c.back();
    for (std::size_t i = c.size() - 1; i-- > 0;) v = x * v + c[i];
    ReturnReal(2, IsValidValue(x) ? v : MissingValue);
}

void BuiltinPolyCxRoots(const BuiltinRecord& self) {
    ReturnVector(1, kTypeComplex, Roots(Coefficients(self, 1, 0)));
}

void BuiltinPolyRoots(const BuiltinRecord& self) {
    std::vector<double> real;
    // Only an imaginary part of exactly 0 counts as real; there is no tolerance. The result can
    // therefore be empty.
    for (const Complex& z : Roots(Coefficients(self, 1, 0)))
        if (!IsMissing(z) && z.imag() == 0.0) real.push_back(z.real());
    ReturnPolynomial(1, real);
}

// The modulus of the smallest root; missing when there is none (degree 0).
void BuiltinPolySmallestRoot(const BuiltinRecord& self) {
    const std::vector<Complex> roots = Roots(Coefficients(self, 1, 0));
    // Decreasing modulus puts the smallest root last. Coefficients (1, -0.5) have the single root
    // 2, so the result is 2.
    if (roots.empty() || IsMissing(roots.back())) return ReturnReal(1, MissingValue);
    const Complex z = roots.back();
    ReturnReal(1, z.imag() != 0.0 ? std::abs(z) : std::fabs(z.real()));
}
