// The time-series model instructions and the one function that registers them with the
// interpreter; the program and every test fixture call RegisterTimeSeriesModelInstructions
// once at start-up, after InitializeInterpreter.
#pragma once
#include <span>
#include <vector>

#include "language/instable.h"

void RegisterTimeSeriesModelInstructions();
// Every record RegisterTimeSeriesModelInstructions registers.
std::vector<InstructionRecord> TimeSeriesModelInstructionRecords();

// The records of each handler file.
std::span<const InstructionRecord> GarchInstructionRecords();
std::span<const InstructionRecord> BoxjenkInstructionRecords();
std::span<const InstructionRecord> InitialInstructionRecords();
std::span<const InstructionRecord> DlmInstructionRecords();
std::span<const InstructionRecord> ForecastInstructionRecords();
std::span<const InstructionRecord> UforecastInstructionRecords();
std::span<const InstructionRecord> SmodifyInstructionRecords();
std::span<const InstructionRecord> SystemInstructionRecords();
std::span<const InstructionRecord> EstimateInstructionRecords();
std::span<const InstructionRecord> KalmanInstructionRecords();
std::span<const InstructionRecord> SurInstructionRecords();
std::span<const InstructionRecord> ImpulseInstructionRecords();
std::span<const InstructionRecord> ErrorsInstructionRecords();
std::span<const InstructionRecord> EsmoothInstructionRecords();
std::span<const InstructionRecord> VcvInstructionRecords();
std::span<const InstructionRecord> DsgeInstructionRecords();
std::span<const InstructionRecord> SpecifyInstructionRecords();
std::span<const InstructionRecord> HistoryInstructionRecords();
std::span<const InstructionRecord> SweepInstructionRecords();
std::span<const InstructionRecord> TheilInstructionRecords();
