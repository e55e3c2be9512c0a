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
