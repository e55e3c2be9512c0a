// The one system definition of the workspace: a vector autoregression (VARIABLES, LAGS,
// deterministic terms) or a list of existing equations, opened by SYSTEM and completed by
// END(SYSTEM), then estimated by ESTIMATE.
#pragma once
#include <cstdint>
#include <vector>

#include "core/entryrange.h"

class EQUATION;
class MODEL;
class SERIES;

struct SystemDefinition {
    int stage = 0;        // 0 none, 1 open, 2 variables given, 3 complete
    int kalmanState = 0;  // 0 impossible, 1 not yet valid, 2 valid
    int isVar = 0;
    std::vector<EQUATION*> equations;
    std::vector<SERIES*> variables;
    std::vector<std::int64_t> lags;
    std::vector<std::int64_t> deterministicList;  // the words of a parsed regressor list
    std::int64_t deterministicTermCount = 0;
    std::int64_t termsPerEquation = 0;
    MODEL* model = nullptr;
    Entry rangeStart = kNotGiven;  // the range of the latest estimation
    Entry rangeEnd = kNotGiven;
};

SystemDefinition& TheSystem();
// Back to no system (the workspace reset).
void ResetSystemDefinition();
// The system becomes the members of the model, complete, without sequential updating.
void SystemFromModel(MODEL* model);
