// Built-ins of structured matrix products: Kronecker products, products with a Kronecker
// product that is never formed, and the matrix quadratic form B'AB with its diagonal.
#pragma once
#include "eval/builtins.h"

// %KRONEKER(A, B) = A (x) B; %KRONID(A, B) = (A (x) I) B; %KRONMULT(A, B, D) = (A (x) B) D.
void BuiltinKronecker(const BuiltinRecord& self);
void BuiltinKroneckerIdentity(const BuiltinRecord& self);
void BuiltinKroneckerMultiply(const BuiltinRecord& self);
// %MQFORM(A, B) = B'AB and %MQFORMDIAG(A, B), its diagonal.
void BuiltinMatrixQuadForm(const BuiltinRecord& self);
void BuiltinMatrixQuadFormDiagonal(const BuiltinRecord& self);

// %SWEEP(A, k), %SWEEPTOP(A, k) and %SWEEPLIST(A, pivots): A swept on pivot k, on the
// pivots 1..k, or on the listed ones in turn.
void BuiltinSweep(const BuiltinRecord& self);
// %PATCHMAT(A, B) and %PATCHZERO(A): A with its missing elements replaced.
void BuiltinPatch(const BuiltinRecord& self);
// %MATPEEK(A, index) reads the indexed elements; %MATPOKE(A, index, x) sets them in A
// itself, all or none.
void BuiltinMatPeek(const BuiltinRecord& self);
void BuiltinMatPoke(const BuiltinRecord& self);
