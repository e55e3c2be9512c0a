// Statistics > Equation/FRML Definition: a linear equation (EQUATION with its card of
// explanatory variables), a general formula (NONLIN for its free parameters, then FRML
// with the formula), or a formula built from a list of regressors (FRML(REGRESSORS) with the
// card), written into the input window.
#pragma once
#include "framework/dialogtable.h"

void RunEquationDialog();
// The dialog's table (built once).
const dlg::DialogTable& EquationDialogTable();
