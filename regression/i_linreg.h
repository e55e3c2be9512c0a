// The regression instructions of this folder: LINREG and INSTRUMENTS, with the workspace
// reset of the last regression and the instrument list.
#pragma once

void RegisterRegressionInstructions();
