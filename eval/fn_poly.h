// Real vectors as polynomials in ascending powers (c0 first, typically lag polynomials):
// sum, difference, product, power-series quotient, value, and roots ordered by
// decreasing modulus. Every vector result is a new temporary array.
#pragma once
#include "eval/builtins.h"

void BuiltinPolyAdd(const BuiltinRecord&);       // %POLYADD(A, B)
void BuiltinPolySub(const BuiltinRecord&);       // %POLYSUB(A, B)
void BuiltinPolyMult(const BuiltinRecord&);      // %POLYMULT(A, B)
void BuiltinPolyDiv(const BuiltinRecord&);       // %POLYDIV(A, B, m)
void BuiltinPolyValue(const BuiltinRecord&);     // %POLYVALUE(P, x)
void BuiltinPolyCxRoots(const BuiltinRecord&);   // %POLYCXROOTS(P)
void BuiltinPolyRoots(const BuiltinRecord&);     // %POLYROOTS(P): the real roots
void BuiltinPolySmallestRoot(const BuiltinRecord&);  // %POLYSMALLESTROO(P)
