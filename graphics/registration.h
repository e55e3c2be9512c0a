// The graph instructions, registered into the dispatcher at start-up.
#pragma once
#include <span>
#include <string>

#include "language/instable.h"

class InstructionView;

void RegisterGraphInstructions();

std::span<const InstructionRecord> GraphInstructionRecords();
std::span<const InstructionRecord> GraphSettingsInstructionRecords();
std::span<const InstructionRecord> GraphSavingInstructionRecords();
std::span<const InstructionRecord> ScatterInstructionRecords();
std::span<const InstructionRecord> SpgraphInstructionRecords();
std::span<const InstructionRecord> GrtextInstructionRecords();
std::span<const InstructionRecord> BoxPlotInstructionRecords();
std::span<const InstructionRecord> ContourInstructionRecords();

// A text parameter (a quoted text or a word); empty when not given.
std::string GraphTextParameter(const InstructionView& p, int i);
