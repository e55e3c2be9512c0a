// Equation functions (reading an equation's terms, coefficients and values; building
// equations by lagging; setting coefficients, variance and the identity flag) and the
// operators on equations: sums and differences term by term, scaling by a REAL, and
// assignment. Equation 0 stands for the last regression.
#pragma once
#include <cstdint>

#include "eval/builtins.h"

class EQUATION;

// The last regression as an equation (1401 when there is none), and the current
// instruments as the terms of one (1408 when none are set).
const EQUATION* LastRegressionOrRaise();
const EQUATION* InstrumentsOrRaise();

// Carries out the operator variant on the value stack; false when it is no equation
// operator.
bool OpEquationOperator(std::int32_t opcode);

void BuiltinEqnDepVar(const BuiltinRecord& self);
void BuiltinEqnSize(const BuiltinRecord& self);
void BuiltinEqnVariance(const BuiltinRecord& self);
void BuiltinEqnCoeffs(const BuiltinRecord& self);
void BuiltinEqnTable(const BuiltinRecord& self);
void BuiltinEqnRegLabels(const BuiltinRecord& self);
void BuiltinEqnXVector(const BuiltinRecord& self);
void BuiltinEqnPrj(const BuiltinRecord& self);
void BuiltinEqnResid(const BuiltinRecord& self);
void BuiltinEqnValue(const BuiltinRecord& self);
void BuiltinEqnRValue(const BuiltinRecord& self);
void BuiltinEqnLagPoly(const BuiltinRecord& self);
void BuiltinEqnGetIdentity(const BuiltinRecord& self);
void BuiltinEqnHandle(const BuiltinRecord& self);
void BuiltinEqnLag(const BuiltinRecord& self);
void BuiltinEqnSeriesLag(const BuiltinRecord& self);
void BuiltinEqnSetCoeffs(const BuiltinRecord& self);
void BuiltinEqnSetVariance(const BuiltinRecord& self);
void BuiltinEqnSetIdentity(const BuiltinRecord& self);
// %INSTXVECTOR(entry) and %INSTTABLE(): the values and the term table of the current
// instruments (1408 when none are set).
void BuiltinInstXVector(const BuiltinRecord& self);
void BuiltinInstTable(const BuiltinRecord& self);
// %EQNSETRESIDS(equation, series): the series' defined range becomes the equation's own series.
void BuiltinEqnSetResids(const BuiltinRecord& self);
