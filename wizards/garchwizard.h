// Time Series > ARCH/GARCH: a GARCH instruction for one series or several, with the cards
// of its mean-model and variance-shift regressors.
#pragma once

void RunGARCHDialog();
