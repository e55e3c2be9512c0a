// Built-ins that reduce a matrix to a number (trace, sum, average, extremes and their
// positions), convert between covariance and correlation matrices, map a vector onto the
// unit sphere, build evenly spaced sequences and integrate tabulated functions.
#pragma once
#include "eval/builtins.h"

void BuiltinTrace(const BuiltinRecord& self);
void BuiltinSum(const BuiltinRecord& self);
void BuiltinAverage(const BuiltinRecord& self);
// %MAXVALUE, %MINVALUE, %MAXINDEX, %MININDEX: the search by the record's opcode.
void BuiltinExtreme(const BuiltinRecord& self);
void BuiltinCovarianceToCorrelation(const BuiltinRecord& self);
void BuiltinCorrelationToCovariance(const BuiltinRecord& self);
void BuiltinStereo(const BuiltinRecord& self);
// %SEQA(start, step, n) and %SEQRANGE(start, end, n).
void BuiltinSequence(const BuiltinRecord& self);
// %ITRAPEZOID(x, f) and %ISIMPSON(x, f).
void BuiltinIntegrate(const BuiltinRecord& self);
