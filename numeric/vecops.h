// Vector kernels over arrays of doubles and of complex numbers.
//
// None of them checks for missing values: a missing operand propagates through the
// arithmetic (a NaN stays a NaN), which callers rely on. A count n <= 0 does nothing
// (VecDot returns 0).
#pragma once
#include <complex>

#include "sources/himemory/memhandle.h"  // VecCopy

using Complex = std::complex<double>;

void VecAdd(const double* x, const double* y, double* z, long n);  // z = x + y
void VecSub(const double* x, const double* y, double* z, long n);  // z = x - y
void VecMul(const double* x, const double* y, double* z, long n);  // z = x * y
void VecDiv(const double* x, const double* y, double* z, long n);  // z = x / y
void VecScale(double* x, long n, double a);                       // x = a x
void VecAxpy(double* y, const double* x, long n, double a);       // y = y + a x
double VecDot(const double* x, const double* y, long n);          // x'y
// Every element of destination that holds a missing value takes the source's element.
void VecFillMissing(double* destination, const double* source, long n);

// Complex vectors: out = x + y, out = x - y, out = c x. out may be x or y.
void ComplexVecAdd(const Complex* x, const Complex* y, Complex* out, long count);
void ComplexVecSub(const Complex* x, const Complex* y, Complex* out, long count);
void ComplexVecScale(const Complex* x, Complex* out, long count, Complex c);
