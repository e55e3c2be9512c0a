// The evaluator with derivatives: runs compiled code as EvaluateExpression does and
// carries beside every value on the stack its partial derivatives with respect to n
// parameters (forward-mode automatic differentiation).
//
// A parameter is recognised by address only: loading a REAL from the storage at
// parameters[i] gives derivative 1 for parameter i and 0 for the others. Derivatives live
// on the stack, not in variables: a REAL variable assigned inside the code and read later
// gives, through that read, derivative 1 for its own address if it is a parameter and 0
// otherwise.
//
// The scalar subset of the language is supported: REAL and INTEGER arithmetic,
// comparisons and logic, the scalar elementary, special and distribution functions,
// references to variables, array elements and series entries, and assignment. Any other
// operation raises error 910. Where a function has no closed-form partial derivative in
// one of its arguments (the shape of an incomplete beta or gamma, the degrees of freedom
// of a t or chi-square tail, the non-central chi-square), that partial is taken by central
// differences of the function itself, and only when the argument depends on a parameter.
#pragma once
#include <cstdint>

#include "eval/evaluator.h"

// Runs the code. The result type goes to *resultType and is returned; the value lies in
// ResultEntry() as after EvaluateExpression, and gradient receives its n partial
// derivatives (not touched when n is 0). Gradient components of a non-REAL result are 0.
Word EvaluateWithGradient(Word* resultType, ExpressionCode* code, double* const* parameters, std::int64_t n,
                          double* gradient);
