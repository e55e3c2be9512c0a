// Statistics > Linear Regressions, which writes a LINREG, AR1, RREG or STWISE instruction
// with its card (and an INSTRUMENTS line for the instrumental-variables methods). The
// wizard base and the pick lists every wizard shares are in wizards/wizardbase.h and
// wizards/picklists.h, included here for the wizards that include this header.
#pragma once
#include "wizards/picklists.h"
#include "wizards/wizardbase.h"

// Statistics > Linear Regressions.
void RunRegressionDialog();
// The dialog's table (built once).
const dlg::DialogTable& RegressionDialogTable();
