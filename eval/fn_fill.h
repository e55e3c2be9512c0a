// Whole real arrays without combining two of them: elementary functions of every stored
// element; constant, scalar-matrix and random fills of an assignment's target; and new
// arrays of given dimensions (identity, zeros, a constant, a unit vector, normal draws, a
// point on the unit sphere). A random function is a fill only when it is the whole right
// side of an array assignment; elsewhere it gives one REAL draw.
#pragma once
#include "eval/builtins.h"

void BuiltinArraySin(const BuiltinRecord&);
void BuiltinArrayCos(const BuiltinRecord&);
void BuiltinArrayTan(const BuiltinRecord&);
void BuiltinArrayPlus(const BuiltinRecord&);   // x > 0 ? x : 0 (missing gives 0)
void BuiltinArrayMinus(const BuiltinRecord&);  // x >= 0 ? 0 : x (missing stays missing)
void BuiltinArrayLog(const BuiltinRecord&);
void BuiltinArrayExp(const BuiltinRecord&);
void BuiltinArrayAbs(const BuiltinRecord&);
void BuiltinArraySqrt(const BuiltinRecord&);

void BuiltinConst(const BuiltinRecord&);        // %CONST(x)
void BuiltinMScalar(const BuiltinRecord&);      // %MSCALAR(x)
void BuiltinRan(const BuiltinRecord&);          // %RAN(s)
void BuiltinRanFlip(const BuiltinRecord&);      // %RANFLIP(p)
void BuiltinUniform(const BuiltinRecord&);      // %UNIFORM(a, b)
void BuiltinRanGamma(const BuiltinRecord&);     // %RANGAMMA(r)
void BuiltinRanChiSqr(const BuiltinRecord&);    // %RANCHISQR(nu)
void BuiltinRanBeta(const BuiltinRecord&);      // %RANBETA(a, b)
void BuiltinRanT(const BuiltinRecord&);         // %RANT(nu)
void BuiltinRanTruncate(const BuiltinRecord&);  // %RANTRUNCATE(m, s, lo, hi)

void BuiltinIdentity(const BuiltinRecord&);   // %IDENTITY(n)
void BuiltinZeros(const BuiltinRecord&);      // %ZEROS(r, c)
void BuiltinFill(const BuiltinRecord&);       // %FILL(r, c, x)
void BuiltinUnitV(const BuiltinRecord&);      // %UNITV(n, i)
void BuiltinRanMat(const BuiltinRecord&);     // %RANMAT(r, c)
void BuiltinRanSphere(const BuiltinRecord&);  // %RANSPHERE(n)
