// Regressor-list and lag-table functions: building encoded regressor lists (%RL...), the
// lists of the last regression and of the instruments (%REGLIST, %INSTLIST), counting and
// expanding lists, and merging, searching and extracting the columns of lag tables
// (%TABLE...).
#pragma once
#include "eval/builtins.h"

void BuiltinRlEmpty(const BuiltinRecord& self);
void BuiltinRlConcat(const BuiltinRecord& self);
void BuiltinRlAddOne(const BuiltinRecord& self);
void BuiltinRlAddLag(const BuiltinRecord& self);
void BuiltinRlAddLagList(const BuiltinRecord& self);
void BuiltinRlFromTable(const BuiltinRecord& self);
void BuiltinRlFromEqn(const BuiltinRecord& self);
void BuiltinRegList(const BuiltinRecord& self);
void BuiltinInstList(const BuiltinRecord& self);
void BuiltinRlCount(const BuiltinRecord& self);
void BuiltinRlVerify(const BuiltinRecord& self);
void BuiltinTableFromRl(const BuiltinRecord& self);
void BuiltinTableMerge(const BuiltinRecord& self);
void BuiltinTableFind(const BuiltinRecord& self);
void BuiltinTableFindAll(const BuiltinRecord& self);
void BuiltinTableFindMiss(const BuiltinRecord& self);
void BuiltinTableFindLags(const BuiltinRecord& self);
void BuiltinTableExtract(const BuiltinRecord& self);
