// The instructions of this folder (NLPAR, NONLIN, FRML, EQUATION, MAXIMIZE, FIND, PRB, LGT,
// LDV, NLLS, ITERATE, LQPROG, NNLEARN, NNTEST) and
// the one function that registers them with the interpreter; the program and every test
// fixture call RegisterNonlinearInstructions once at start-up, after InitializeInterpreter.
#pragma once
#include <span>
#include <vector>

#include "language/instable.h"

void RegisterNonlinearInstructions();
// Every record RegisterNonlinearInstructions registers.
std::vector<InstructionRecord> NonlinearInstructionRecords();

// The records of each handler file, gathered by registration.cpp.
std::span<const InstructionRecord> NlparInstructionRecords();
std::span<const InstructionRecord> NonlinInstructionRecords();
std::span<const InstructionRecord> FrmlInstructionRecords();
std::span<const InstructionRecord> GroupInstructionRecords();
std::span<const InstructionRecord> MaximizeInstructionRecords();
std::span<const InstructionRecord> NllsInstructionRecords();
std::span<const InstructionRecord> FindInstructionRecords();
std::span<const InstructionRecord> BinaryChoiceInstructionRecords();
std::span<const InstructionRecord> LdvInstructionRecords();
std::span<const InstructionRecord> DdvInstructionRecords();
std::span<const InstructionRecord> NlsystemInstructionRecords();
std::span<const InstructionRecord> LqprogInstructionRecords();
std::span<const InstructionRecord> NeuralNetInstructionRecords();
std::span<const InstructionRecord> IterateInstructionRecords();
std::span<const InstructionRecord> EquationInstructionRecords();
// FIND's optimisation, handed to the block runner.
void InstallFindRunner();
// The minimiser of the panel variance components of maximum likelihood (panelsearch.cpp).
void InstallPanelSearch();
