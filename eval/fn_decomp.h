// Built-ins that invert, factor and decompose real matrices: inverses and determinants,
// Cholesky factors, singular value, QR and symmetric eigen decompositions, generalised
// inverses and null spaces, factors in a chosen order, and linear systems.
#pragma once
#include "eval/builtins.h"

// INV(A): the inverse of a square matrix, in A's shape.
void BuiltinInverse(const BuiltinRecord& self);
// %DECOMP(S): the lower-triangular L with S = LL' of a symmetric S (L^-1 when INV follows).
void BuiltinDecomp(const BuiltinRecord& self);
// %DET(A) and %LOGDETXX(S).
void BuiltinDeterminant(const BuiltinRecord& self);
void BuiltinLogDetXX(const BuiltinRecord& self);
// %LTOUTERXX(L) = LL' and %LTINV(L) = L^-1 of a lower-triangular L.
void BuiltinLowerOuter(const BuiltinRecord& self);
void BuiltinLowerInverse(const BuiltinRecord& self);
// %SVDECOMP(A): U, the singular values and V with A = U diag(s) V'.
void BuiltinSvDecomp(const BuiltinRecord& self);
// %GINV(A): the Moore-Penrose inverse.
void BuiltinGeneralisedInverse(const BuiltinRecord& self);
// %NULLSPACE(A) and %PERP(A): an orthonormal basis of the complement.
void BuiltinNullSpace(const BuiltinRecord& self);
// %PSDFACTOR(S, order), %PSDDIAG(S, R), %BQFACTOR(S, A).
void BuiltinPsdFactor(const BuiltinRecord& self);
void BuiltinPsdDiag(const BuiltinRecord& self);
void BuiltinBqFactor(const BuiltinRecord& self);
// %GSORTHO(A), %QRDECOMP(A), %EIGDECOMP(S), %SOLVE(A, b).
void BuiltinGramSchmidt(const BuiltinRecord& self);
void BuiltinQrDecomp(const BuiltinRecord& self);
void BuiltinEigDecomp(const BuiltinRecord& self);
void BuiltinSolve(const BuiltinRecord& self);
