// Data/Graphics > X11: X-11 seasonal adjustment of a series, written as one X11
// instruction. The dialog opens with the graduation and holiday settings of the last X11
// run.
#pragma once

#include "framework/dialogtable.h"

void RunX11Dialog();
// The dialog's table (built once).
const dlg::DialogTable& X11DialogTable();
