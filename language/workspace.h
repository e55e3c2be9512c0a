// The workspace reset of the interpreter: the steps of the command language (the source
// stack, the symbol tables, the pending procedure file) join the one ordered list of the
// runtime core (core/workspace.h), and ResetWorkspace runs the whole list.
#pragma once
#include "core/workspace.h"

// Registers the command language's own steps, then runs every step with the flag.
void ResetWorkspace(int flag);

// The procedure file sourced after each reset (PROC setting); empty for none.
void SetPendingSourceFile(const char* path);
void OpenPendingSourceFile();
