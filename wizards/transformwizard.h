// Data/Graphics > Transformations and Data/Graphics > Differencing: a new series made
// from one (a log, square root, difference, growth rate, removed mean, partial sums or a
// typed formula; regular, seasonal or fractional differences), written as one SET,
// DIFFERENCE or ACCUMULATE instruction.
#pragma once

#include "framework/dialogtable.h"

void RunTransformDialog();
void RunDifferDialog();
// The dialogs' tables (built once).
const dlg::DialogTable& TransformDialogTable();
const dlg::DialogTable& DifferDialogTable();
