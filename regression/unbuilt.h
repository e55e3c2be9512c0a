// Refusal of the options of an instruction whose forms are not built yet: error 619
// ("INSTRUCTION(OPTION) is not available in this version") for the first of them given
// (a switch only when it is on).
#pragma once
#include <span>

#include "language/instable.h"
#include "language/view.h"

void RefuseOptionsNotBuilt(const InstructionView& p, std::span<const OptionDescriptor> options,
                           std::span<const char* const> notBuilt, const char* instruction);
