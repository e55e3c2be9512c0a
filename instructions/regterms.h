// The (series, lag) terms of a regressor list read from a supplementary card.
#pragma once
#include <vector>

#include "core/entryarray.h"
#include "language/parsed.h"

struct Term {
    Entry series;  // series number (kSeriesConstant for the constant)
    Entry lag;
};

// Series numbers, runs of series with TO, and lag lists in braces after a series (runs of
// lags with TO); 508 for a TO with nothing to run to.
std::vector<Term> ExpandRegressorTerms(const Word* items, int count);
