// The built-ins that reduce one or two real arrays to a REAL through sums of products:
// quadratic forms, the squared norm, the inner product, the largest relative difference
// (a convergence test), and the covariance and correlation of the elements. The sums over
// pairs of elements skip every pair in which either element is missing.
#pragma once
#include "eval/builtins.h"

void BuiltinQForm(const BuiltinRecord&);     // %QFORM(A, x): x'Ax
void BuiltinQFormInv(const BuiltinRecord&);  // %QFORMINV(S, x): x'S^-1 x, %NDFTEST the rank of S
void BuiltinQFormD(const BuiltinRecord&);    // %QFORMD(d, x): sum of d x^2
void BuiltinNormSqr(const BuiltinRecord&);   // %NORMSQR(A)
void BuiltinDot(const BuiltinRecord&);       // %DOT(A, B)
void BuiltinTestDiff(const BuiltinRecord&);  // %TESTDIFF(A, B)
void BuiltinCov(const BuiltinRecord&);       // %COV(x, y)
void BuiltinCorr(const BuiltinRecord&);      // %CORR(x, y)
