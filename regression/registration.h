// The instructions of this folder (LINREG, INSTRUMENTS, EXCLUDE, TEST, CDF, RESTRICT, MRESTRICT,
// SUMMARIZE, PREGRESS, PSTATS, PANEL, PFORM) and the one function that
// registers them with the interpreter, with the workspace reset of the last regression
// and the instrument list; the program and every test fixture call
// RegisterRegressionInstructions once at start-up, after InitializeInterpreter.
#pragma once
#include <span>
#include <vector>

#include "language/instable.h"

void RegisterRegressionInstructions();
// Every record RegisterRegressionInstructions registers.
std::vector<InstructionRecord> RegressionInstructionRecords();

// The records of each handler file, gathered by registration.cpp.
std::span<const InstructionRecord> LinregInstructionRecords();
std::span<const InstructionRecord> InstrumentsInstructionRecords();
std::span<const InstructionRecord> CoefficientTestInstructionRecords();
std::span<const InstructionRecord> RestrictInstructionRecords();
std::span<const InstructionRecord> SummarizeInstructionRecords();
std::span<const InstructionRecord> PanelRegressionInstructionRecords();
std::span<const InstructionRecord> EncodeInstructionRecords();
std::span<const InstructionRecord> PrjInstructionRecords();
std::span<const InstructionRecord> RlsInstructionRecords();
std::span<const InstructionRecord> StwiseInstructionRecords();
std::span<const InstructionRecord> RregInstructionRecords();
std::span<const InstructionRecord> PanelStatisticsInstructionRecords();
std::span<const InstructionRecord> PanelTransformInstructionRecords();
std::span<const InstructionRecord> PanelFormInstructionRecords();
// The hooks through which expressions read the last regression and expand regressor
// lists (i_linreg.cpp).
void RegisterRegressionHooks();
