// A higher folder reaching down, which is allowed.
#pragma once
#include "core/table.h"
