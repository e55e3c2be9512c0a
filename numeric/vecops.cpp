/*
 * Elementwise kernels that make one forward pass over their arrays. Element i is read before it is
 * written, so an output may be the same array as an input, but a shifted overlap would read values
 * already changed.
 */
#include "numeric/vecops.h"

#include <cstring>

#include "core/missing.h"

void VecAdd(const double* x, const double* y, double* z, long n) {
    for (long i = 0; i < n; ++i) z[i] = x[i] + y[i];
}

void VecSub(const double* x, const double* y, double* z, long n) {
    for (long i = 0; i < n; ++i) z[i] = x[i] - y[i];
}

void VecMul(const double* x, const double* y, double* z, long n) {
    for (long i = 0; i < n; ++i) z[i] = x[i] * y[i];
}

void VecDiv(const double* x, const double* y, double* z, long n) {
    for (long i = 0; i < n; ++i) z[i] = x[i] / y[i];
}

void VecScale(double* x, long n, double a) {
    for (long i = 0; i < n; ++i) x[i] *= a;
}

void VecAxpy(double* y, const double* x, long n, double a) {
    for (long i = 0; i < n; ++i) y[i] += a * x[i];
}

double VecDot(const double* x, const double* y, long n) {
    double s = 0.0;
    // Adds strictly from left to right, so the rounding of the result depends on the element
    // order.
    for (long i = 0; i < n; ++i) s += x[i] * y[i];
    return s;
}

// Where the source is missing as well, the element stays missing.
void VecFillMissing(double* destination, const double* source, long n) {
    for (long i = 0; i < n; ++i)
        if (!IsValidValue(destination[i])) destination[i] = source[i];
}

void ComplexVecAdd(const Complex* x, const Complex* y, Complex* out, long count) {
    for (long i = 0; i < count; ++i) out[i] = x[i] + y[i];
}

void ComplexVecSub(const Complex* x, const Complex* y, Complex* out, long count) {
    for (long i = 0; i < count; ++i) out[i] = x[i] - y[i];
}

// c is passed by value, so it may come from an element of out.
void ComplexVecScale(const Complex* x, Complex* out, long count, Complex c) {
    for (long i = 0; i < count; ++i) out[i] = x[i] * c;
}
