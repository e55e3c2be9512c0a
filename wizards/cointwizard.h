// Time Series > PLOX Cointegration and Time Series > Cointegration Test: calls of the
// cointegration procedures over a list of endogenous series. The PLOX wizard first writes
// a SOURCE line for the package's procedure file while its procedure is not defined.
#pragma once
#include "framework/dialog.h"
#include "framework/dialogtable.h"

void RunPloxDialog();
void RunCointTestDialog();
// The dialogs' tables (built once).
const dlg::DialogTable& PloxDialogTable();
const dlg::DialogTable& CointTestDialogTable();
