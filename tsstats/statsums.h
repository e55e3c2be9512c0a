// Weighted power sums of a series' usable values over a range.
#pragma once
#include <cstdint>

#include "core/entryrange.h"

namespace tsstats {

struct WeightedMoments {
    std::int64_t count = 0;       // usable values
    double weightSum = 0.0;
    double effectiveCount = 0.0;  // (sum w)^2 / sum w^2: the count without weights
    double mean = 0.0;
    double m2 = 0.0, m3 = 0.0, m4 = 0.0;  // weighted mean central powers
};

// The moments of the values x[t] at the entries of the range whose mask is set, whose value
// is present and whose weight (when the range has weights) is present, central powers up
// to `powers`. The mean is refined by a second pass, so a large common level loses no
// digits of the spread.
WeightedMoments WeightedPowerSums(const EntryArray<double>& x, const EntryRange& range, int powers);

}  // namespace tsstats
