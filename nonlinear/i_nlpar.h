// NLPAR, the instruction that sets the optimiser settings.
#pragma once
#include <cstdint>

struct OptimizerSettings;

// Refuses settings the engine cannot work with: error 1505 for a real value, naming the
// option and what it must be, 1501 for an integer outside its bounds.
void CheckOptimizerSettings(const OptimizerSettings& settings);
void CheckIntegerSettings(std::int64_t subIterations, std::int64_t populate, std::int64_t jiggle);
