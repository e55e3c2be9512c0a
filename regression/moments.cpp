/*
 * Computes summary statistics of one series in passes over an entry range. The functions share one
 * test of whether an entry counts, so their counts agree for the same data and range. Weights come
 * from the range and fall back to 1. Nothing is kept between calls; results go to the caller's
 * arrays.
 */
#include "regression/moments.h"

#include "core/missing.h"

namespace {

// The bounds test comes before data[t] is read, so a range wider than the array is allowed and its
// extra entries do not count.
bool Counts(const EntryArray<double>& data, const EntryRange& range, Entry t) {
    if (!RangeEntryUsable(range, t) || !data.contains(t)) return false;
    return IsValidValue(data[t]);
}

double WeightAt(const EntryRange& range, Entry t) {
    return (!range.weight.empty() && range.weight.contains(t)) ? range.weight[t] : 1.0;
}

}  // namespace

// Two passes are needed because central moments require the finished mean. Values 1 and 4 with
// weights 1 and 2 give total 3, sum 9 and mean 3; the deviations -2 and 1 then give a second
// moment of (4 + 2) / 3 = 2. The array out needs order + 1 elements.
std::int64_t SeriesPowerSums(const EntryArray<double>& data, const EntryRange& range, int order, bool centre,
                             double* out) {
    for (int k = 0; k <= order; ++k) out[k] = 0.0;
    if (order < 1) return 0;
    const bool weighted = !range.weight.empty();
    std::int64_t count = 0;
    double total = 0.0, sum = 0.0;
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!Counts(data, range, t)) continue;
        const double w = WeightAt(range, t);
        sum += weighted ? w * data[t] : data[t];
        total += weighted ? w : 1.0;
        ++count;
    }
    out[0] = total;
    out[1] = sum;
    // Leaving here avoids dividing by zero; the higher moments keep the zeros set at the start.
    if (total == 0.0) return count;
    const double mean = sum / total;
    out[1] = mean;
    if (order <= 1) return count;
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!Counts(data, range, t)) continue;
        const double w = weighted ? WeightAt(range, t) : 1.0;
        const double e = centre ? data[t] - mean : data[t];
        // Starting from e itself means the first multiplication, at k = 2, yields the square.
        double power = e;
        for (int k = 2; k <= order; ++k) {
            power *= e;
            out[k] += w * power;
        }
    }
    for (int k = 2; k <= order; ++k) out[k] /= total;
    return count;
}

std::int64_t SumWeightsOverRange(const EntryArray<double>& data, const EntryRange& range, double* out) {
    out[0] = out[1] = out[2] = 0.0;
    std::int64_t count = 0;
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!Counts(data, range, t)) continue;
        const double w = WeightAt(range, t);
        out[1] += w;
        // Weights 1 and 2 give a sum of 3 and a sum of squares of 5.
        out[2] += w * w;
        ++count;
    }
    return count;
}

bool SeriesMinMax(const EntryArray<double>& data, const EntryRange& range, double* min, double* max) {
    bool found = false;
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!Counts(data, range, t)) continue;
        const double x = data[t];
        // The first counting value sets both extremes, so later values need comparing with only
        // one of them when they exceed the maximum.
        if (!found) {
            *min = *max = x;
            found = true;
        } else if (x > *max) {
            *max = x;
        } else if (x < *min) {
            *min = x;
        }
    }
    return found;
}
