// The built-in random draws of scalars, index vectors and Dirichlet vectors, through the
// system's generator (numeric/random.h); each draw advances its state and records the log
// kernel of what it drew, which %RANLOGKERNEL reads.
#pragma once
#include "eval/builtins.h"

void BuiltinRanDirichlet(const BuiltinRecord&);  // %RANDIRICHLET(alpha): a REAL vector
void BuiltinRanLogKernel(const BuiltinRecord&);
void BuiltinRanPermute(const BuiltinRecord&);    // %RANPERMUTE(n): 1..n in random order
void BuiltinRanCombo(const BuiltinRecord&);      // %RANCOMBO(n, k): k distinct of 1..n
void BuiltinRanInteger(const BuiltinRecord&);    // %RANINTEGER(lo, hi): uniform on lo..hi
void BuiltinRanBranch(const BuiltinRecord&);     // %RANBRANCH(weights): an index drawn by weight
