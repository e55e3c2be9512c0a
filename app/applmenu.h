// The frame's menu bar: every menu and item with its command number.
#pragma once
#include <vector>

#include "platform/gui/frame.h"

const std::vector<plat::MenuLine>& ApplicationMenu();

// The commands whose windows, dialogs or services have not been built yet: greyed in every
// state, after the other rules.
const std::vector<int>& CommandsNotBuilt();
