// Time Series > Autocorrelations and Time Series > Cross Correlations: the serial
// correlations of one series (CORRELATE) or the cross correlations of two (CROSS).
#pragma once

#include "framework/dialog.h"

void RunCorrsDialog();
void RunCrossDialog();
