// The built-ins that move elements of real arrays without arithmetic: diagonal,
// rectangular and symmetric arrays built from vectors; the diagonal, a row, a column, a
// sub-matrix or a sub-vector taken out; flattening and reshaping; a sub-vector or
// sub-matrix stored into an array in place; rows selected by a mask. Every position is
// checked against the array before anything is read or written.
#pragma once
#include "eval/builtins.h"

void BuiltinDiag(const BuiltinRecord&);        // %DIAG(v)
void BuiltinVecToRect(const BuiltinRecord&);   // %VECTORECT(v, r)
void BuiltinVecToSymm(const BuiltinRecord&);   // %VECTOSYMM(v, r)
void BuiltinXDiag(const BuiltinRecord&);       // %XDIAG(A)
void BuiltinXRow(const BuiltinRecord&);        // %XROW(A, i)
void BuiltinXCol(const BuiltinRecord&);        // %XCOL(A, j)
void BuiltinXSubMat(const BuiltinRecord&);     // %XSUBMAT(A, r1, r2, c1, c2)
void BuiltinXSubVec(const BuiltinRecord&);     // %XSUBVEC(A, i1, i2)
void BuiltinVec(const BuiltinRecord&);         // %VEC(A)
void BuiltinReshape(const BuiltinRecord&);     // %RESHAPE(A, r, c)
void BuiltinPSubVec(const BuiltinRecord&);     // %PSUBVEC(A, i, w)
void BuiltinPSubMat(const BuiltinRecord&);     // %PSUBMAT(A, r, c, B)
void BuiltinCompress(const BuiltinRecord&);    // %COMPRESS(A, v)
void BuiltinBlockGlue(const BuiltinRecord&);   // %BLOCKGLUE(M)
void BuiltinBlockDiag(const BuiltinRecord&);   // %BLOCKDIAG(v)
void BuiltinBlockSplit(const BuiltinRecord&);  // target = %BLOCKSPLIT(A, sizes)
