// The comparisons of REAL values with the missing-value rules, shared by the scalar
// operators and the comparisons of arrays with a REAL.
#pragma once
#include "core/missing.h"

inline double TruthValue(bool b) {
    return b ? 1.0 : 0.0;
}

// a == b: 1 when both are valid and equal or both are missing, else 0.
inline double RealEqual(double a, double b) {
    const bool va = IsValidValue(a), vb = IsValidValue(b);
    if (va && vb) return TruthValue(a == b);
    return TruthValue(!va && !vb);
}

// a >= b (ge) or a <= b: missing when either is missing, except that two missing values
// count as equal when orEqualWhenBothMissing is set.
inline double RealOrder(double a, double b, bool ge, bool orEqualWhenBothMissing) {
    const bool va = IsValidValue(a), vb = IsValidValue(b);
    if (va && vb) return TruthValue(ge ? a >= b : a <= b);
    if (!va && !vb && orEqualWhenBothMissing) return 1.0;
    return MissingValue;
}
