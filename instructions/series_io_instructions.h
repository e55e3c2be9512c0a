// The output width of listings and the files of the I/O units that PRINT, OPEN and CAP
// share with the rest of the program.
#pragma once
#include <cstddef>

// The output width setting: the columns of a listing line, 80 to 135 (default 135).
int OutputWidthSetting();
void SetOutputWidthSetting(int columns);

// Appends a finished graph's picture code to the file bound to the PLOT unit (nothing
// without a file name). 1804 when there is no PLOT unit.
void FlushPlotUnit(const char* code, std::size_t length);
// Forgets OUTPUT's remembered first binding and the capture unit (after the units are
// destroyed).
void ForgetOutputHome();
