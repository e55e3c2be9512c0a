// The row or column labels of a matrix table (DBOX's tables, MEDIT's windows).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "language/view.h"

// The labels from the vector of strings an expression option gives: trailing blanks, tabs
// and the characters 0xA0 and 0xFE removed, 39 characters at most. None when the option is
// not given; fewer strings than needed is warning 605, and the numbers are shown. Error
// 1227 for anything but strings.
std::vector<std::string> TableLabels(const InstructionView& p, CodeOption k, std::int64_t needed);
