#include "eval/fn_complex.h"

#include <cmath>
#include <complex>
#include <numbers>

#include "core/calendar.h"
#include "core/seriestable.h"
#include "core/state.h"
#include "eval/fn_support.h"
#include "numeric/distributions.h"

using namespace builtin;
using Complex = std::complex<double>;

namespace {

const Complex kMissingComplex{MissingValue, MissingValue};

bool Valid(Complex z) {
    return IsValidValue(z.real()) && IsValidValue(z.imag());
}

// A COMPLEX result with a part that is not a finite number is missing.
void Return(int n, Complex z) {
    ReturnComplex(n, Valid(z) ? z : kMissingComplex);
}

// f of the COMPLEX argument of a one-argument call; missing stays missing.
template <class F>
void Complex1(F f) {
    const Complex z = Arg(1, 0).Complex();
    Return(1, Valid(z) ? Complex(f(z)) : kMissingComplex);
}
template <class F>
void ComplexToReal(F f) {
    const Complex z = Arg(1, 0).Complex();
    ReturnReal(1, Valid(z) ? f(z) : MissingValue);
}

// The angle of z, after a part whose size is at most 1e-8 |z| is taken as 0 (so that
// rounding noise does not move a real number off the axis); 0 for z = 0.
double Angle(Complex z) {
    const double size = std::abs(z);
    if (size == 0.0) return 0.0;
    const double re = std::fabs(z.real()) <= 1e-8 * size ? 0.0 : z.real();
    const double im = std::fabs(z.imag()) <= 1e-8 * size ? 0.0 : z.imag();
    return std::atan2(im, re);
}

// exp(i angle), missing for a missing angle.
Complex OnUnitCircle(double angle) {
    return IsValidValue(angle) ? Complex(std::cos(angle), std::sin(angle)) : kMissingComplex;
}

}  // namespace

void BuiltinCmplx(const BuiltinRecord&) {
    const double re = RealArg(2, 0), im = RealArg(2, 1);
    Return(2, {re, im});
}
void BuiltinReal(const BuiltinRecord&) {
    ReturnReal(1, Arg(1, 0).Complex().real());
}
void BuiltinImag(const BuiltinRecord&) {
    ReturnReal(1, Arg(1, 0).Complex().imag());
}
void BuiltinCExp(const BuiltinRecord&) {
    Complex1([](Complex z) {
        const double size = std::exp(z.real());
        return z.imag() == 0.0 ? Complex(size, 0.0) : size * Complex(std::cos(z.imag()), std::sin(z.imag()));
    });
}
void BuiltinCLog(const BuiltinRecord&) {
    Complex1([](Complex z) {
        const double size = std::abs(z);
        return size == 0.0 ? kMissingComplex : Complex(std::log(size), Angle(z));
    });
}
void BuiltinCAbs(const BuiltinRecord&) {
    ComplexToReal([](Complex z) { return std::abs(z); });
}
void BuiltinCSqrt(const BuiltinRecord&) {
    Complex1([](Complex z) {
        const double re = z.real(), im = z.imag();
        // Next to the real axis, the root of the real number.
        if (im * im <= 1e-12 * std::norm(z))
            return re >= 0.0 ? Complex(std::sqrt(re), 0.0) : Complex(0.0, std::sqrt(-re));
        return std::sqrt(z);
    });
}
void BuiltinConjg(const BuiltinRecord&) {
    Complex1([](Complex z) { return std::conj(z); });
}
void BuiltinArg(const BuiltinRecord&) {
    ComplexToReal(Angle);
}
void BuiltinUnit(const BuiltinRecord&) {
    const double x = RealArg(1, 0);
    Return(1, IsValidValue(x) ? OnUnitCircle(x) : Complex(0.0, 0.0));
}
void BuiltinUnit2(const BuiltinRecord&) {
    const double n = RealArg(2, 0), period = RealArg(2, 1);
    Return(2, OnUnitCircle(period == 0.0 ? 0.0 : 2.0 * std::numbers::pi * (n - 1.0) / period));
}
void BuiltinZLag(const BuiltinRecord&) {
    const double t = RealArg(2, 0), power = RealArg(2, 1);
    const double ordinates = static_cast<double>(TheWorkspace().frequencyLength.load());
    if (!IsValidValue(power) || power == 0.0 || ordinates == 0.0) {
        Return(2, {1.0, 0.0});
        return;
    }
    Return(2, OnUnitCircle(-power * 2.0 * std::numbers::pi * (t - 1.0) / ordinates));
}
void BuiltinFreqSize(const BuiltinRecord&) {
    const CalendarInfo& c = TheWorkspace().calendar;
    const std::int64_t periods = c.type == kCalPeriodsPerYear ? c.frequency : 0;
    ReturnInteger(1, FrequencyDomainSize(IntArg(1, 0), periods));
}
