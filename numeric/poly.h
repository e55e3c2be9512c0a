// Polynomial roots and power-series division. Coefficients are in ascending powers.
#pragma once
#include <vector>

#include "numeric/vecops.h"

struct PolynomialRecord {
    const double* coefficients = nullptr;  // degree + 1 values, constant term first
    Complex* work = nullptr;               // degree + 1 complex numbers, or null
    long degree = -1;                      // -1: no coefficients
};

struct PowerSeries {
    std::vector<double> coefficients;
    long degree = -1;
};

// All roots of the polynomial, in decreasing order of modulus: each root is found by
// Laguerre's iteration on the deflated polynomial, polished on the original one, and
// inserted before the first stored root of strictly smaller modulus (equal moduli keep
// the order of discovery). An imaginary part not above the modulus times
// MachineEpsilon is set to 0. Leading zero coefficients lower the degree; the slots of
// the missing roots, like all slots when a coefficient is missing, get missing values.
// roots has room for degree values; when it is null the roots are left in the record's
// work array (which must then be given). Returns the number of roots found.
long PolynomialRoots(const PolynomialRecord& polynomial, Complex* roots);

// r_0 .. r_d of numerator / denominator as a power series, r_i = (a_i - sum over
// j = 1 .. min(i, deg b) of r_(i-j) b_j) / b_0, where d = m, or deg b - deg a when m < 1.
// A negative d yields no coefficients. A zero or missing b_0 gives missing coefficients.
// Returns d.
long PowerSeriesDivide(PowerSeries& result, const PolynomialRecord& numerator,
                       const PolynomialRecord& denominator, long m);
