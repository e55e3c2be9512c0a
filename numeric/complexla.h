// Complex linear algebra and the complex element routines. Complex arrays are
// column-major arrays of std::complex<double>, i.e. (re, im) pairs.
#pragma once
#include "numeric/vecops.h"

// destination (columns x rows) = the conjugate transpose of source (rows x columns).
void ConjugateTranspose(const Complex* source, Complex* destination, long rows, long columns);

// Inverts the complex n x n A in place by Gauss-Jordan elimination with partial pivoting.
// intWork (n) and work (2n) may be null. Returns 0, or the 1-based step (positive) at
// which the matrix proved singular: a pivot not above MachineEpsilon times the largest
// element, or a missing element (A is then left partly transformed).
int ComplexInvertInPlace(Complex* A, long n, long* intWork, Complex* work);

// atan2(im, re) after parts not above 10000 * MachineEpsilon * |z| are set to 0; 0 for 0.
double ComplexArgument(Complex z);
// (log |z|, argument); for a real z, (log re, 0) when re > 0 and 0 + 0i otherwise.
Complex ComplexLog(Complex z);
// exp(a) (cos b, sin b) for z = a + bi; exactly (exp(a), 0) when b is 0.
Complex ComplexExp(Complex z);
// The principal square root: when b^2 > (a^2 + b^2) MachineEpsilon the complex root,
// otherwise z counts as real: (sqrt(a), 0) for a >= 0 and (0, sqrt(-a)) for a < 0.
Complex ComplexSqrt(Complex z);
// (a, -b).
Complex ComplexConjugate(Complex z);
// a^b: pow(a.re, b.re) + 0i when both are real (missing where that is undefined, as for a
// negative base and a fractional power); otherwise 0 + 0i for a = 0 and exp(b log a) with
// the principal logarithm.
Complex ComplexPower(Complex a, Complex b);
