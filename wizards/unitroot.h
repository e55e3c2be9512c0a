// Time Series > Unit Root Tests: a call of one of the unit-root or stationarity test
// procedures with the series, the range and the test's options. The list of tests can be
// narrowed by their null hypothesis, their test type and their structural breaks.
#pragma once
#include "framework/dialog.h"
#include "framework/dialogtable.h"

void RunUnitRootDialog();
// The dialog's table (built once).
const dlg::DialogTable& UnitRootDialogTable();
// The right-hand rows of the unit-root and cointegration dialogs, from the label item of
// "Deterministic Components" on: the deterministic components ("deterministic"), the lags
// ("lags", "lagsSpin"), the method of lag selection ("method"), the significance level
// ("signif"), the type of break ("breakType") and the number of breaks ("breakCount",
// "breakCountSpin"), each under its label.
dlg::DialogFragment LagSelectionRows(int labelItem);
// The deterministic choice a row offers for a wanted code: the first whose code is at
// least the wanted one, else the last (a position in the row's choices).
int DeterministicChoiceFor(const std::vector<int>& codes, int wanted);
