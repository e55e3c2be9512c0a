// Registration of the sample, calendar, listing and I/O unit instructions; the program
// calls RegisterSeriesIOInstructions once at start-up, after RegisterOutputInstructions.
#pragma once
#include <cstddef>

void RegisterSampleInstruction();    // SMPL
void RegisterCalendarInstruction();  // CALENDAR
void RegisterPrintInstruction();     // PRINT
void RegisterUnitInstructions();     // OPEN, CLOSE, CHANGE, REWIND, CAP

// The output width setting: the columns of a listing line, 80 to 135 (default 135).
int OutputWidthSetting();
void SetOutputWidthSetting(int columns);

// Appends a finished graph's picture code to the file bound to the PLOT unit (nothing
// without a file name). 1804 when there is no PLOT unit.
void FlushPlotUnit(const char* code, std::size_t length);
// Forgets OUTPUT's remembered first binding and the capture unit (after the units are
// destroyed).
void ForgetOutputHome();

inline void RegisterSeriesIOInstructions() {
    RegisterSampleInstruction();
    RegisterCalendarInstruction();
    RegisterPrintInstruction();
    RegisterUnitInstructions();
}
