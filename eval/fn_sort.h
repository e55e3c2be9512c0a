// The order-statistics built-ins of real arrays: fractiles, sorting, ranks and sort
// indices of all stored elements, sorting rows by key columns, row and column sums, and
// the position of a value among break points.
#pragma once
#include "eval/builtins.h"

void BuiltinFractiles(const BuiltinRecord&);   // %FRACTILES(x, p)
void BuiltinWFractiles(const BuiltinRecord&);  // %WFRACTILES(x, w, p)
void BuiltinSort(const BuiltinRecord&);        // %SORT(A)
void BuiltinRanks(const BuiltinRecord&);       // %RANKS(A)
void BuiltinIndex(const BuiltinRecord&);       // %INDEX(x)
void BuiltinSortC(const BuiltinRecord&);       // %SORTC(A, key)
void BuiltinSortCL(const BuiltinRecord&);      // %SORTCL(A, keys)
void BuiltinSumC(const BuiltinRecord&);        // %SUMC(A)
void BuiltinSumR(const BuiltinRecord&);        // %SUMR(A)
void BuiltinBin(const BuiltinRecord&);         // %BIN(x, breaks)
