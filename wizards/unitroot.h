// Time Series > Unit Root Tests: a call of one of the unit-root or stationarity test
// procedures with the series, the range and the test's options. The list of tests can be
// narrowed by their null hypothesis, their test type and their structural breaks.
#pragma once
#include "framework/dialog.h"

void RunUnitRootDialog();
// The dialog's template (built once).
const plat::DialogTemplate& UnitRootDialogTemplate();
// The deterministic choice a row offers for a wanted code: the first whose code is at
// least the wanted one, else the last (a position in the row's choices).
int DeterministicChoiceFor(const std::vector<int>& codes, int wanted);
