// The workspace's list of instrumental variables, set by INSTRUMENTS and read by the
// instrumental-variables estimators.
#pragma once
#include <cstdint>
#include <string>

#include "sources/linreg/linreg.h"

// The current instruments (permanent) and their count; count 0 before the first
// INSTRUMENTS and after a workspace reset.
const RegressorTerm* InstrumentTerms();
std::int64_t InstrumentCount();
// Replaces the list by a copy of the terms.
void SetInstrumentList(const RegressorTerm* terms, std::int64_t count);
void ResetInstrumentList();
// The text of the current statement after its option field (an instruction that reads the
// rest of its line, such as INSTRUMENTS, parses it itself).
std::string RestOfStatement();
