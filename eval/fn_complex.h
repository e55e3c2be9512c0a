// The built-in functions of COMPLEX scalars and the frequency-domain helpers: parts,
// exp, log, modulus, square root, conjugate and angle; points on the unit circle; the
// size of a frequency-domain work area. A missing COMPLEX has both parts missing.
#pragma once
#include "eval/builtins.h"

void BuiltinCmplx(const BuiltinRecord&);  // %CMPLX(real, imag)
void BuiltinReal(const BuiltinRecord&);
void BuiltinImag(const BuiltinRecord&);
void BuiltinCExp(const BuiltinRecord&);
void BuiltinCLog(const BuiltinRecord&);   // principal logarithm; missing at 0
void BuiltinCAbs(const BuiltinRecord&);
void BuiltinCSqrt(const BuiltinRecord&);  // principal square root
void BuiltinConjg(const BuiltinRecord&);
void BuiltinArg(const BuiltinRecord&);    // the angle, parts negligible beside |z| taken as 0
void BuiltinUnit(const BuiltinRecord&);   // %UNIT(x): (cos x, sin x)
void BuiltinUnit2(const BuiltinRecord&);  // %UNIT2(n, T): exp(2πi(n - 1)/T)
void BuiltinZLag(const BuiltinRecord&);   // %ZLAG(t, power): the lag operator at ordinate t
void BuiltinFreqSize(const BuiltinRecord&);  // %FREQSIZE(n): the work area for n data points
