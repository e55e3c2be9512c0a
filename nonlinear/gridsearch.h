// The grid search: every combination of given values of the parameters is tried once.
#pragma once
#include <cstdint>
#include <vector>

#include "nonlinear/optimizer.h"

struct GridAxis {
    const double* values = nullptr;
    std::int64_t index = 0;
    std::int64_t count = 0;  // at least 1
};

// Tries the points of the grid like an odometer whose last axis turns fastest, counting
// each evaluation in the state's functionCalls. The smallest usable value wins (the
// earlier point on a tie); best keeps its values when no point is usable. Returns whether
// a usable point was found.
bool RunGridSearch(std::vector<GridAxis>& axes, OptimizerState& state, ObjectiveFn objective, void* context,
                   double* best);
