/*
 * Computes the count, weight sums, mean and central moments of a range in up to three passes:
 * sums, a correction of the mean, then powers of the deviations. Ranges without mask or weights
 * whose ends lie in the array go to a plain block loop, the others through a test of each entry.
 * The moments are divided by the sum of weights, with no degrees-of-freedom adjustment.
 */
#include "tsstats/statsums.h"

#include "core/missing.h"

namespace tsstats {

namespace {

// WeightedPowerSums over values in one block without mask and weights: every weight 1,
// the same sums in the same order without the tests of an entry.
WeightedMoments BlockPowerSums(const double* x, std::int64_t n, int powers) {
    WeightedMoments m;
    double sx = 0.0;
    for (std::int64_t t = 0; t < n; ++t)
        if (IsValidValue(x[t])) {
            ++m.count;
            sx += x[t];
        }
    // Sums of ones: exact.
    const double sw = static_cast<double>(m.count), sww = sw;
    m.weightSum = sw;
    // With no valid value the mean and moments keep their initial values, and the divisions by
    // zero below are avoided.
    if (m.count == 0) return m;
    m.effectiveCount = sw * sw / sww;
    // In exact arithmetic the deviations sum to zero; what they do sum to is the rounding error of
    // the first mean, which is averaged and added back.
    double mean = sx / sw, correction = 0.0;
    for (std::int64_t t = 0; t < n; ++t)
        if (IsValidValue(x[t])) correction += x[t] - mean;
    mean += correction / sw;
    m.mean = mean;
    if (powers < 2) return m;
    double s2 = 0.0, s3 = 0.0, s4 = 0.0;
    for (std::int64_t t = 0; t < n; ++t) {
        if (!IsValidValue(x[t])) continue;
        const double d = x[t] - mean, d2 = d * d;
        s2 += d2;
        s3 += d2 * d;
        s4 += d2 * d2;
    }
    // Values 1, 2, 3 and 6 have mean 3 and deviations -2, -1, 0 and 3, so m2 is 14 / 4 = 3.5, m3
    // is 18 / 4 = 4.5 and m4 is 98 / 4 = 24.5.
    m.m2 = s2 / sw;
    if (powers >= 3) m.m3 = s3 / sw;
    if (powers >= 4) m.m4 = s4 / sw;
    return m;
}

}  // namespace

WeightedMoments WeightedPowerSums(const EntryArray<double>& x, const EntryRange& range, int powers) {
    if (range.mask.empty() && range.weight.empty() && range.end >= range.start && x.contains(range.start) &&
        x.contains(range.end))
        return BlockPowerSums(x.at(range.start), range.end - range.start + 1, powers);
    WeightedMoments m;
    // All three passes select entries through this one test, so they agree on the sample. Without
    // a weight at t the weight stays 1; a missing weight drops the entry.
    auto weightAt = [&](Entry t, double& w) {
        if (!RangeEntryUsable(range, t) || !IsValidValue(x[t])) return false;
        w = 1.0;
        if (const double* p = range.weight.at(t)) {
            if (!IsValidValue(*p)) return false;
            w = *p;
        }
        return true;
    };
    double sw = 0.0, sww = 0.0, sx = 0.0, w = 0.0;
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!weightAt(t, w)) continue;
        ++m.count;
        sw += w;
        sww += w * w;
        sx += w * x[t];
    }
    m.weightSum = sw;
    // Entries of zero weight are still counted, so the weight sum needs its own test before it
    // divides.
    if (m.count == 0 || sw <= 0.0) return m;
    // Weights 1, 1 and 2 give 16 / 6, about 2.67; equal weights give the plain count.
    m.effectiveCount = sw * sw / sww;
    double mean = sx / sw, correction = 0.0;
    for (Entry t = range.start; t <= range.end; ++t)
        if (weightAt(t, w)) correction += w * (x[t] - mean);
    mean += correction / sw;
    m.mean = mean;
    if (powers < 2) return m;
    double s2 = 0.0, s3 = 0.0, s4 = 0.0;
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!weightAt(t, w)) continue;
        const double d = x[t] - mean, d2 = d * d;
        s2 += w * d2;
        s3 += w * d2 * d;
        s4 += w * d2 * d2;
    }
    m.m2 = s2 / sw;
    if (powers >= 3) m.m3 = s3 / sw;
    if (powers >= 4) m.m4 = s4 / sw;
    return m;
}

}  // namespace tsstats
