// The numeric built-in functions of one REAL or INTEGER: elementary, trigonometric and
// hyperbolic functions, integer arithmetic, rounding, missing-value tests, and values of
// the session (processor time, workspace length, the last regression's range). Each works
// on the value stack as BuiltinFunction says (eval/builtins.h); a REAL result that is not
// a finite number is the missing value.
#pragma once
#include "eval/builtins.h"

// Conversions: FLOAT(n); FIX(x) truncated toward zero, 0 for a missing x.
void BuiltinFloat(const BuiltinRecord&);
void BuiltinFix(const BuiltinRecord&);
// Elementary functions of a REAL; missing outside the domain (LOG of x <= 0, SQRT of
// x < 0, %ACOS and %ASIN beyond 1 in size).
void BuiltinSin(const BuiltinRecord&);
void BuiltinCos(const BuiltinRecord&);
void BuiltinTan(const BuiltinRecord&);
void BuiltinLog(const BuiltinRecord&);
void BuiltinExp(const BuiltinRecord&);
void BuiltinAbs(const BuiltinRecord&);
void BuiltinSqrt(const BuiltinRecord&);
void BuiltinSign(const BuiltinRecord&);   // %SIGN: 1, 0 or -1
void BuiltinTSign(const BuiltinRecord&);  // %TSIGN(x, y): |x| with the sign of y, 0 for y = 0
void BuiltinCot(const BuiltinRecord&);
void BuiltinSec(const BuiltinRecord&);
void BuiltinCsc(const BuiltinRecord&);
void BuiltinAcos(const BuiltinRecord&);
void BuiltinAsin(const BuiltinRecord&);
void BuiltinAtan(const BuiltinRecord&);
void BuiltinCosh(const BuiltinRecord&);
void BuiltinSinh(const BuiltinRecord&);
void BuiltinTanh(const BuiltinRecord&);
// The function of a valid REAL that the built-in of one REAL argument above (SIN to
// %TANH, not %TSIGN) computes, for callers that apply it to many values; null for any
// other built-in. Its result still needs the built-ins' rule: not finite means missing.
using RealOfReal = double (*)(double);
RealOfReal ElementaryFunction(BuiltinFunction compute);
// Integer arithmetic, 64 bits, wrapping like the integer operators.
void BuiltinClock(const BuiltinRecord&);  // %CLOCK(value, base): position 1..base in a cycle
void BuiltinBlock(const BuiltinRecord&);  // %BLOCK(value, base): the cycle a value falls in
void BuiltinMod(const BuiltinRecord&);    // truncating remainder; base 0 gives 0
void BuiltinIDiv(const BuiltinRecord&);   // truncating quotient; n = 0 gives 0 and warning 1511
void BuiltinIMax(const BuiltinRecord&);
void BuiltinIMin(const BuiltinRecord&);
void BuiltinIAbs(const BuiltinRecord&);
// REAL comparisons and pieces.
void BuiltinMax(const BuiltinRecord&);
void BuiltinMin(const BuiltinRecord&);
void BuiltinRound(const BuiltinRecord&);  // %ROUND(value, digits): half away from zero
void BuiltinFrac(const BuiltinRecord&);   // value - floor(value)
void BuiltinNoPrec(const BuiltinRecord&); // 1 when |value| <= 1e-12
void BuiltinValid(const BuiltinRecord&);  // 1 when not missing
void BuiltinOvCheck(const BuiltinRecord&);  // missing beyond 1e50 in size
void BuiltinBoxCox(const BuiltinRecord&);   // (x^L - 1)/L, log x for L = 0
void BuiltinDensity(const BuiltinRecord&);  // standard normal density
void BuiltinCm(const BuiltinRecord&);       // centimetres to inches
void BuiltinPlus(const BuiltinRecord&);     // max(x, 0)
void BuiltinMinus(const BuiltinRecord&);    // min(x, 0)
// Positions in a packed symmetric array (lower triangle by rows, from 1).
void BuiltinSymmRow(const BuiltinRecord&);
void BuiltinSymmCol(const BuiltinRecord&);
void BuiltinSymmPos(const BuiltinRecord&);
// Values of the session.
void BuiltinCpuTime(const BuiltinRecord&);  // the clock time in whole seconds since 1970
void BuiltinVersion(const BuiltinRecord&);
void BuiltinChoice(const BuiltinRecord&);    // the choice of the option being parsed
void BuiltinAllocEnd(const BuiltinRecord&);  // the workspace length, -32766 when unset
void BuiltinFreqEnd(const BuiltinRecord&);   // the number of frequency-domain ordinates
// %ANNUITY(p, r, n): the present value of n payments p at the rate r per period (p n at
// a rate of 0; -p f for a negative n). %PAYMENT(v, r, n): the payment that amortises v in
// n periods (v / n at a rate of 0). Missing for a missing argument or a rate of -1 or less.
void BuiltinAnnuity(const BuiltinRecord&);
void BuiltinPayment(const BuiltinRecord&);
// %SEQ(a, b): the integers a, a+-1, ..., b.
void BuiltinSeq(const BuiltinRecord&);
