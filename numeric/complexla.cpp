/*
 * Supplies complex inversion, the conjugate transpose and element functions with fixed conventions
 * for real arguments and missing values. Inversion shares the Gauss-Jordan routine with the real
 * case and adds its own pivot test. ComplexLog and ComplexPower both take the angle from
 * ComplexArgument, but only ComplexLog maps non-positive reals to 0.
 */
#include "numeric/complexla.h"

#include <cmath>
#include <vector>

#include "core/missing.h"
#include "numeric/gaussjordan.h"
#include "numeric/machine.h"

// The two arrays must not overlap, since elements are written before all have been read.
void ConjugateTranspose(const Complex* source, Complex* destination, long rows, long columns) {
    for (long j = 0; j < columns; ++j)
        for (long i = 0; i < rows; ++i) destination[j + i * columns] = std::conj(source[i + j * rows]);
}

int ComplexInvertInPlace(Complex* A, long n, long* intWork, Complex* work) {
    if (n <= 0) return 0;
    double scale = 0.0;
    for (long i = 0; i < n * n; ++i) {
        if (!IsValidValue(A[i].real()) || !IsValidValue(A[i].imag())) return 1;
        scale = std::fmax(scale, std::abs(A[i]));
    }
    // Scaling by the largest element makes the test independent of units. An all-zero matrix has
    // tolerance 0 and still fails, as the pivot must exceed it.
    const double tolerance = MachineEpsilon * scale;
    return GaussJordanInvert(A, n, intWork, work, [tolerance](long, long, double big) { return big > tolerance; });
}

double ComplexArgument(Complex z) {
    double re = z.real(), im = z.imag();
    const double size = std::abs(z);
    if (size == 0.0) return 0.0;
    const double cut = 10000.0 * MachineEpsilon * size;
    if (std::fabs(re) <= cut) re = 0.0;
    // For a negative real part, a tiny negative imaginary part would otherwise give nearly -pi;
    // set to 0, it gives pi.
    if (std::fabs(im) <= cut) im = 0.0;
    if (re == 0.0 && im == 0.0) return 0.0;
    return std::atan2(im, re);
}

Complex ComplexLog(Complex z) {
    if (z.imag() == 0.0) return z.real() > 0.0 ? Complex(std::log(z.real()), 0.0) : Complex(0.0, 0.0);
    return Complex(std::log(std::abs(z)), ComplexArgument(z));
}

Complex ComplexExp(Complex z) {
    const double m = std::exp(z.real());
    if (z.imag() == 0.0) return Complex(m, 0.0);
    return Complex(m * std::cos(z.imag()), m * std::sin(z.imag()));
}

Complex ComplexSqrt(Complex z) {
    const double a = z.real(), b = z.imag();
    if (!(b * b > (a * a + b * b) * MachineEpsilon)) return a >= 0.0 ? Complex(std::sqrt(a), 0.0) : Complex(0.0, std::sqrt(-a));
    const double size = std::abs(z);
    if (a >= 0.0) {
        // For 3 + 4i the size is 5, c = 2 and the root is 2 + i.
        const double c = std::sqrt((size + a) / 2.0);
        return Complex(c, b / (2.0 * c));
    }
    // The same root without the cancellation in |z| + a for a negative real part.
    const double d = std::sqrt((size - a) / 2.0);
    // The real part stays non-negative and the sign of b goes to the imaginary part: -3 - 4i gives
    // 1 - 2i.
    return Complex(std::fabs(b) / (2.0 * d), std::copysign(d, b));
}

Complex ComplexConjugate(Complex z) { return Complex(z.real(), -z.imag()); }

Complex ComplexPower(Complex a, Complex b) {
    // Zero to the power zero comes through here, so pow makes it 1.
    if (a.imag() == 0.0 && b.imag() == 0.0) {
        const double r = std::pow(a.real(), b.real());
        return Complex(IsValidValue(r) ? r : MissingValue, 0.0);
    }
    // Zero to any power is 0. Otherwise the principal logarithm is used: the element
    // routine ComplexLog maps the non-positive reals to 0, which would make 1^b and
    // (-x)^b come out 0.
    if (a == Complex(0.0, 0.0)) return Complex(0.0, 0.0);
    const Complex la(std::log(std::abs(a)), ComplexArgument(a));
    return std::exp(b * la);
}
