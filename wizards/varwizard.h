// Time Series > VAR (Setup/Estimate): the block that defines a vector autoregression
// (SYSTEM, VARIABLES, LAGS, DET, an optional SPECIFY prior, END(SYSTEM)) and, when asked,
// the ESTIMATE line that estimates it.
#pragma once

void RunVARDialog();
