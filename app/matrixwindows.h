// MEDIT's windows in the program: each array in a matrix window, and the wait of
// MEDIT(MODIFY) until they are all closed.
#pragma once
#include <vector>

#include "instructions/medithooks.h"

// Installed as MatrixWindows(): called on the interpreter thread.
void OpenMatrixWindows(std::vector<MatrixWindowData>& windows, bool wait);
