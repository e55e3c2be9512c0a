// The frame's menu bar, built from the command table, and the program's handlers of the
// table's rows.
#pragma once
#include <span>
#include <vector>

#include "framework/commands.h"
#include "platform/gui/frame.h"

const std::vector<plat::MenuLine>& ApplicationMenu();

// The program's handlers: the rows of VOSK_COMMAND in framework/commands.def.
std::span<const CommandBinding> ShellCommandBindings();
