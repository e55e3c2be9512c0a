// EXECUTE and "@name": procedure calls (i_execute.cpp).
#pragma once

// Registers the handler with the instruction dispatcher; called once at start-up after
// InitializeControlStructures (language/blocks.h).
void RegisterExecuteInstruction();
