// NLPAR, the instruction that sets the optimiser settings.
#pragma once

struct OptimizerSettings;

// Refuses settings the engine cannot work with: error 1505 for a real value, 1502 for an
// integer one, naming the option and what it must be.
void CheckOptimizerSettings(const OptimizerSettings& settings);

// Registers NLPAR with the interpreter.
void RegisterNlparInstruction();
