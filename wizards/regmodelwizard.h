// Statistics > Limited/Discrete Dependent Variables, Panel Data Regressions and Recursive
// Least Squares: a DDV or LDV, a PREGRESS or an RLS instruction with its card of
// regressors, written into the input window.
#pragma once
#include "framework/dialog.h"

void RunDDVDialog();
void RunPRegDialog();
void RunRLSDialog();
// The dialogs' templates (built once).
const plat::DialogTemplate& DDVDialogTemplate();
const plat::DialogTemplate& PRegDialogTemplate();
const plat::DialogTemplate& RLSDialogTemplate();
