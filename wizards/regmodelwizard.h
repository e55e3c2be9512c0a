// Statistics > Limited/Discrete Dependent Variables, Panel Data Regressions and Recursive
// Least Squares: a DDV or LDV, a PREGRESS or an RLS instruction with its card of
// regressors, written into the input window.
#pragma once
#include "framework/dialog.h"
#include "framework/dialogtable.h"

void RunDDVDialog();
void RunPRegDialog();
void RunRLSDialog();
// The dialogs' tables (built once).
const dlg::DialogTable& DDVDialogTable();
const dlg::DialogTable& PRegDialogTable();
const dlg::DialogTable& RLSDialogTable();
