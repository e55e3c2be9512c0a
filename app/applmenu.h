// The frame's menu bar: every menu and item with its command number.
#pragma once
#include <vector>

#include "platform/gui/frame.h"

const std::vector<plat::MenuLine>& ApplicationMenu();
