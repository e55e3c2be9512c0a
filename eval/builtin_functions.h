// The functions that compute built-ins, named by their records in eval/builtins.def. Each
// works on the value stack as BuiltinFunction says (eval/builtins.h). The families of
// functions have headers of their own, included here.
#pragma once
#include "eval/arrayops.h"
#include "eval/builtins.h"
#include "eval/fn_dates.h"
#include "eval/fn_decomp.h"
#include "eval/fn_objects.h"
#include "eval/fn_strings.h"
#include "eval/fn_complex.h"
#include "eval/fn_cxlinalg.h"
#include "eval/fn_distrib.h"
#include "eval/fn_numeric.h"
#include "eval/fn_random.h"
#include "eval/fn_reduce.h"
#include "eval/fn_equation.h"
#include "eval/fn_linalg.h"
#include "eval/fn_model.h"
#include "eval/fn_multivariate.h"
#include "eval/fn_reglist.h"
#include "eval/fn_files.h"
#include "eval/fn_fill.h"
#include "eval/fn_poly.h"
#include "eval/fn_qform.h"
#include "eval/fn_reshape.h"
#include "eval/fn_sort.h"

// A built-in not built yet: error 619 with its name.
void BuiltinNotAvailable(const BuiltinRecord& self);
// %IF, %DO and %: run by the evaluator's own loop, never through the table.
void RunByEvaluator(const BuiltinRecord& self);
// %DEFINED(argument): 1 when the argument holds something, else 0.
void BuiltinDefined(const BuiltinRecord& self);
// %CXEIGDECOMP: its argument is its value.
void BuiltinLeaveArgument(const BuiltinRecord& self);
