// Registration of the time-series instructions with the instruction dispatcher; the program
// calls RegisterTimeSeriesInstructions once at start-up, after the evaluator.
#pragma once

// SET, CSET, GSET and EWISE: series and arrays filled by evaluating an expression once per
// entry or element.
void RegisterElementwiseInstructions();

inline void RegisterTimeSeriesInstructions() {
    RegisterElementwiseInstructions();
}
