// Built-ins on complex matrices: the conjugate transpose, the inverse, a diagonal matrix
// from a vector and the singular value decomposition.
#pragma once
#include "eval/builtins.h"

void BuiltinComplexAdjoint(const BuiltinRecord& self);
void BuiltinComplexInverse(const BuiltinRecord& self);
void BuiltinComplexDiagonal(const BuiltinRecord& self);
// %CXSVD(A): U, the singular values and V with A = U diag(s) V^H.
void BuiltinComplexSvd(const BuiltinRecord& self);
