// Statistics > Exponential Smoothing: an ESMOOTH instruction with its trend and seasonal
// forms, the smoothing weights given or estimated, the in-sample output series and the
// out-of-sample forecasts, written into the input window.
#pragma once
#include "framework/dialog.h"

void RunESmoothDialog();
